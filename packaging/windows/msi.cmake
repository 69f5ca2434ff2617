# Run by CPack's External generator, in the Windows build, on the files it
# staged as for the ZIP (sort3.exe, README.txt, LICENSE.txt,
# THIRD-PARTY-NOTICES.txt): writes the
# Windows installer sort3-VERSION-win32.msi from packaging/windows/sort3.wxs
# with wixl, of msitools.
#
# Every code in it is fixed, so that the same commit gives the same bytes:
# - the upgrade code, CPACK_SORT3_UPGRADE_CODE, is sort3's for all time;
# - the product code is derived from it and the version (one per version);
# - each component's code from it and the component's name (the same in
#   every version, as Windows Installer wants of a component that keeps its
#   files);
# - the package code, which names these bytes, from the version and the
#   files' contents; msibuild writes it into the summary information, since
#   wixl draws one of its own.
# The summary information's times are SOURCE_DATE_EPOCH's, where it is set,
# by faketime (Debian package faketime): wixl and msibuild take the clock's.
#
# Variables: CPACK_SORT3_WIXL, CPACK_SORT3_MSIBUILD, CPACK_SORT3_FAKETIME
# (may be empty), CPACK_SORT3_WXS, CPACK_SORT3_UPGRADE_CODE,
# CPACK_SORT3_MSI_VERSION (the ProductVersion, numbers only: a release's
# three, a development build's 1.3.0.N), CPACK_SORT3_HOMEPAGE and
# CPACK_SORT3_CONTACT (may be empty), with CPack's own. Another version's
# installer, for checking upgrades, comes from the same files with
# -D CPACK_PACKAGE_VERSION=... -D CPACK_SORT3_MSI_VERSION=...
# -D CPACK_PACKAGE_FILE_NAME=...
set(version ${CPACK_PACKAGE_VERSION})
set(files sort3.exe README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt)
set(staged ${CPACK_TEMPORARY_DIRECTORY})

function(code out name)
  string(UUID uuid NAMESPACE ${CPACK_SORT3_UPGRADE_CODE} NAME "${name}" TYPE SHA1 UPPER)
  set(${out} "{${uuid}}" PARENT_SCOPE)
endfunction()
string(REGEX REPLACE "[{}]" "" CPACK_SORT3_UPGRADE_CODE "${CPACK_SORT3_UPGRADE_CODE}")
code(product_code "product ${version}")
code(program_component "component Program")
code(documents_component "component Documents")
code(notices_component "component Notices")
set(contents "${version}")
foreach(file IN LISTS files)
  file(SHA256 ${staged}/${file} sha)
  string(APPEND contents " ${file} ${sha}")
endforeach()
file(SHA256 ${CPACK_SORT3_WXS} sha)
string(APPEND contents " sort3.wxs ${sha}")
file(SHA256 ${CPACK_SORT3_ICON} sha)
string(APPEND contents " sort3.ico ${sha}")
code(package_code "package ${contents}")

set(clock "")
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT CPACK_SORT3_FAKETIME)
  message(WARNING "SOURCE_DATE_EPOCH is set, and there is no faketime (Debian package faketime): "
                  "the installer's summary information takes the clock's time")
elseif(DEFINED ENV{SOURCE_DATE_EPOCH})
  string(TIMESTAMP when "%Y-%m-%d %H:%M:%S" UTC)  # SOURCE_DATE_EPOCH's time
  set(ENV{TZ} UTC)
  # A clock that stands still at that time, for both programs.
  set(clock ${CPACK_SORT3_FAKETIME} -f "${when}")
endif()

set(msi ${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi)
file(REMOVE ${msi})
# The icon goes into the installer's Icon table, not into the install folder:
# beside the staged files for wixl, which takes no absolute path, and gone
# again afterwards.
file(COPY_FILE ${CPACK_SORT3_ICON} ${staged}/sort3.ico)
execute_process(
  COMMAND ${clock} ${CPACK_SORT3_WIXL} --arch x86 -o ${msi}
    -D "Version=${CPACK_SORT3_MSI_VERSION}" -D "FullVersion=${version}" -D "UpgradeCode={${CPACK_SORT3_UPGRADE_CODE}}"
    -D "ProductCode=${product_code}"
    -D "ProgramComponent=${program_component}" -D "DocumentsComponent=${documents_component}"
    -D "NoticesComponent=${notices_component}"
    -D "Manufacturer=${CPACK_PACKAGE_VENDOR}" -D "Summary=${CPACK_PACKAGE_DESCRIPTION_SUMMARY}"
    -D "IconFile=sort3.ico"
    ${CPACK_SORT3_WXS}
  WORKING_DIRECTORY ${staged}
  RESULT_VARIABLE failed
  ERROR_VARIABLE complaints)
# wixl warns of what it does not know (an attribute it leaves out) and goes
# on: that is a failure here.
if(failed OR complaints)
  message(FATAL_ERROR "wixl could not write ${msi} as sort3.wxs says: ${complaints}")
endif()
# msibuild, in one run: an upgrade removes the older version first, then
# installs this one (RemoveExistingProducts right after InstallValidate,
# where WiX's MajorUpgrade puts it by default; wixl puts it last), so that
# what is installed afterwards is this version's files alone, whatever the
# older ones were; a file name that is no 8.3 name given as "SHORT|long", as
# Windows Installer's Filename type asks (wixl writes the long one alone);
# and the package code goes into the summary information. And the install
# folder at the front of the machine's PATH, which wixl cannot write: the
# Environment table ("=-*PATH": set on installation, taken out again on
# removal, the system's variable; ";[~]" keeps what PATH held before, after
# it), with the two actions that carry it out, where Windows Installer's own
# sequence has them. At the front, not the end: Wine's msiexec takes an
# entry at the end out of PATH but leaves its separator, one more ";" for
# each installation, where one at the front goes whole (the folder holds
# sort3.exe alone, and only an administrator can write to it). The upgrade
# also replaces a product of the same first three version numbers (the
# version's own maximum included, attribute 512, as WiX's
# AllowSameVersionUpgrades, which wixl lacks): a development build, 1.3.0.N,
# replaces the release 1.3.0 that it follows; the same product code, the
# same version installed again, is never a related product, and repairs.
# The entry in Apps and Features links to the project's home page (about,
# help, updates) and names its contact, where the build was given them.
set(links "")
if(CPACK_SORT3_HOMEPAGE)
  foreach(property IN ITEMS ARPURLINFOABOUT ARPHELPLINK ARPURLUPDATEINFO)
    list(APPEND links -q "INSERT INTO `Property` (`Property`, `Value`) VALUES ('${property}', '${CPACK_SORT3_HOMEPAGE}')")
  endforeach()
endif()
if(CPACK_SORT3_CONTACT)
  list(APPEND links -q "INSERT INTO `Property` (`Property`, `Value`) VALUES ('ARPCONTACT', '${CPACK_SORT3_CONTACT}')")
endif()
execute_process(
  COMMAND ${clock} ${CPACK_SORT3_MSIBUILD} ${msi} ${links}
    -q "CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)"
    -q "INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES ('PATH', '=-*PATH', '[INSTALLFOLDER];[~]', 'Program')"
    -q "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveEnvironmentStrings', 3300)"
    -q "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('WriteEnvironmentStrings', 5200)"
    -q "UPDATE `InstallExecuteSequence` SET `Sequence` = 1401 WHERE `Action` = 'RemoveExistingProducts'"
    -q "DELETE FROM `Upgrade` WHERE `ActionProperty` = 'WIX_UPGRADE_DETECTED'"
    -q "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMax`, `Attributes`, `ActionProperty`) VALUES ('{${CPACK_SORT3_UPGRADE_CODE}}', '${CPACK_SORT3_MSI_VERSION}', 513, 'WIX_UPGRADE_DETECTED')"
    -q "UPDATE `File` SET `FileName` = 'THIRD-~1.TXT|THIRD-PARTY-NOTICES.txt' WHERE `File` = 'THIRD_PARTY_NOTICES.txt'"
    -s "sort3 ${version}" "${CPACK_PACKAGE_VENDOR}" "Intel;1033" "${package_code}"
  RESULT_VARIABLE failed)
file(REMOVE ${staged}/sort3.ico)
if(failed)
  message(FATAL_ERROR "msibuild could not finish ${msi}")
endif()
# The installer signed too, where the builder names a certificate.
set(SORT3_SIGN_FILES ${msi})
include(${CMAKE_CURRENT_LIST_DIR}/sign.cmake)
set(CPACK_EXTERNAL_BUILT_PACKAGES ${msi})
