# Read by cpack before it writes any package (package_config.cmake). cpack
# names the members of an archive in the character set of the locale
# (libarchive takes it at each archive it writes), so in a folder whose
# name is not ASCII a locale that cannot spell that name (C, POSIX, or no
# locale at all) stops it with "Can't lstat". There cpack takes C.UTF-8 for
# itself, which glibc, musl and Debian have; where the system has no such
# locale, it stops at once with one line that says what to set.
set(folders "${CPACK_PACKAGE_DIRECTORY}" "${CPACK_TOPLEVEL_DIRECTORY}" "${CPACK_BUILD_SOURCE_DIRS}")
string(REGEX REPLACE "[ -~;]" "" not_ascii "${folders}")
if(not_ascii STREQUAL "")
  return()
endif()
foreach(variable IN ITEMS LC_ALL LC_CTYPE LANG)
  if(NOT "$ENV{${variable}}" STREQUAL "")
    set(locale "$ENV{${variable}}")
    break()
  endif()
endforeach()
if(locale MATCHES "\\.([Uu][Tt][Ff]-?8)(@.*)?$")
  return()
endif()
execute_process(COMMAND locale -a OUTPUT_VARIABLE installed ERROR_QUIET RESULT_VARIABLE failed)
if(NOT failed AND installed MATCHES "(^|\n)C\\.(UTF-8|utf8)(\n|$)")
  set(ENV{LC_ALL} C.UTF-8)
else()
  message(FATAL_ERROR "cpack: this folder's name is not ASCII, and the locale "
                      "('${locale}') cannot name it: set LC_ALL to a UTF-8 locale")
endif()
