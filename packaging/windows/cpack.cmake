# Included by CMakeLists.txt in the Windows build.
# sort3.exe signed where the builder names a certificate
# (packaging/windows/sign.cmake), before the staged files get their times.
list(PREPEND CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/windows/sign.cmake)
# The Windows installer, sort3-VERSION-win32.msi, from the same staged
# files (packaging/windows/msi.cmake), where msitools' wixl and msibuild are found.
find_program(SORT3_WIXL wixl DOC "wixl, of msitools, for the Windows installer")
find_program(SORT3_MSIBUILD msibuild DOC "msibuild, of msitools, for the Windows installer")
find_program(SORT3_FAKETIME faketime DOC "faketime, for the installer's times")
if(SORT3_WIXL AND SORT3_MSIBUILD)
  list(APPEND CPACK_GENERATOR External)
  set(CPACK_EXTERNAL_ENABLE_STAGING ON)
  set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${PROJECT_SOURCE_DIR}/packaging/windows/msi.cmake)
  set(CPACK_SORT3_WIXL ${SORT3_WIXL})
  set(CPACK_SORT3_MSIBUILD ${SORT3_MSIBUILD})
  set(CPACK_SORT3_FAKETIME ${SORT3_FAKETIME})
  set(CPACK_SORT3_WXS ${PROJECT_SOURCE_DIR}/packaging/windows/sort3.wxs)
  set(CPACK_SORT3_ICON ${PROJECT_SOURCE_DIR}/packaging/windows/sort3.ico)
  # The project's home page and contact, where the build was given them:
  # the links of its entry in Apps and Features.
  set(CPACK_SORT3_HOMEPAGE "${SORT3_HOMEPAGE}")
  set(CPACK_SORT3_CONTACT "${SORT3_CONTACT}")
  # The ProductVersion: a release's three numbers, a development build's four
  # (cmake/version.cmake).
  set(CPACK_SORT3_MSI_VERSION ${SORT3_MSI_VERSION})
  # sort3's upgrade code, the same in every version: never change it.
  set(CPACK_SORT3_UPGRADE_CODE "{EDBBCBF5-65E3-4752-90CC-C0D051E64854}")
else()
  message(STATUS "No Windows installer (.msi): no wixl and msibuild (Debian packages wixl "
                 "and msitools)")
endif()
