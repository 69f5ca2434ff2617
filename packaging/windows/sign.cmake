# Authenticode signatures for sort3.exe and the installer, made with
# osslsigncode (Debian package osslsigncode) when the builder names a
# certificate; without one the files stay unsigned, as the project's own
# release is until the project has a certificate.
#
# Settings, from the environment (paths, never the secrets themselves, and
# nothing of them in the tree):
#   SORT3_SIGN_PKCS12         the certificate with its private key (.pfx)
#   SORT3_SIGN_PASSWORD_FILE  a file that holds the key's password
#   SORT3_SIGN_TIMESTAMP_URL  an RFC 3161 time-stamping server, if any
# Without a time stamp a signature stops validating when the certificate
# expires; the signing time is then SOURCE_DATE_EPOCH's, where it is set,
# so that a signed release is made again the same. With a server named,
# its time stamp is asked for (osslsigncode -ts), and the signed files
# differ at each signing.
#
# Run by CPack once the files are staged (CPACK_PRE_BUILD_SCRIPTS: every
# sort3.exe staged), and included by msi.cmake with SORT3_SIGN_FILES set to
# the installer it has made.
set(pkcs12 "$ENV{SORT3_SIGN_PKCS12}")
set(password_file "$ENV{SORT3_SIGN_PASSWORD_FILE}")
if(NOT pkcs12 AND NOT password_file)
  return()
endif()
if(NOT pkcs12 OR NOT password_file)
  message(FATAL_ERROR "Signing needs both SORT3_SIGN_PKCS12 and SORT3_SIGN_PASSWORD_FILE")
endif()
foreach(setting IN ITEMS pkcs12 password_file)
  if(NOT EXISTS "${${setting}}")
    message(FATAL_ERROR "Signing: no file ${${setting}}")
  endif()
endforeach()
find_program(OSSLSIGNCODE osslsigncode)
if(NOT OSSLSIGNCODE)
  message(FATAL_ERROR "Signing needs osslsigncode (Debian package osslsigncode)")
endif()
if(NOT DEFINED SORT3_SIGN_FILES)
  file(GLOB_RECURSE SORT3_SIGN_FILES "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/sort3.exe")
endif()
set(time_options "")
if(NOT "$ENV{SORT3_SIGN_TIMESTAMP_URL}" STREQUAL "")
  set(time_options -ts "$ENV{SORT3_SIGN_TIMESTAMP_URL}")
elseif(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(time_options -time "$ENV{SOURCE_DATE_EPOCH}")
endif()
foreach(file IN LISTS SORT3_SIGN_FILES)
  file(REMOVE "${file}.signed")
  execute_process(
    COMMAND ${OSSLSIGNCODE} sign -pkcs12 "${pkcs12}" -readpass "${password_file}" -h sha256
            -n sort3 ${time_options} -in "${file}" -out "${file}.signed"
    RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(failed)
    message(FATAL_ERROR "osslsigncode could not sign ${file}: ${said}")
  endif()
  file(RENAME "${file}.signed" "${file}")
  message(STATUS "Signed ${file}")
endforeach()
