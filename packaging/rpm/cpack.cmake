# Included by CMakeLists.txt in the static build (SORT3_STATIC).
# An RPM of the static program (cpack -G RPM, with rpmbuild: Debian package
# rpm), which needs nothing of the system and so serves every RPM-based
# distribution of its processor: sort3-VERSION-1.ARCH.rpm, laid out as the
# .deb, owning only its own folders, with the same bytes from the same
# commit (SOURCE_DATE_EPOCH for its times, no build host's name).
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_RPM_PACKAGE_LICENSE MIT)
if(SORT3_HOMEPAGE)
  set(CPACK_RPM_PACKAGE_URL ${SORT3_HOMEPAGE})
endif()
set(CPACK_RPM_PACKAGE_GROUP Applications/Productivity)  # among the groups of rpm's own list
set(CPACK_PACKAGE_RELOCATABLE OFF)  # installed in /usr, never elsewhere
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
# A static program needs no library: rpmlib's requirements are all there is.
set(CPACK_RPM_PACKAGE_AUTOREQPROV OFF)
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
  /usr/share/man /usr/share/man/man1 /usr/share/man/zh_CN /usr/share/man/zh_CN/man1)
# The program is stripped already (CPACK_STRIP_FILES), and is the tarball's
# byte for byte: rpmbuild's own stripping would take this machine's strip to
# another processor's program, and its removal of the .comment and .note
# sections would rewrite the section headers of this processor's.
# The Packager is the project's contact where the maintainer gives one,
# else its name.
set(packager "${CPACK_PACKAGE_VENDOR}")
if(SORT3_CONTACT)
  set(packager "${SORT3_CONTACT}")
endif()
set(CPACK_RPM_SPEC_MORE_DEFINE "\
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _buildhost reproducible
%define packager ${packager}
%define __brp_strip %{nil}
%define __brp_strip_comment_note %{nil}")
# The program contains musl, linked in: the RPM says so, as Fedora's
# guidelines ask of bundled libraries, with the version zig carries.
if(SORT3_MUSL_VERSION)
  set(CPACK_RPM_PACKAGE_PROVIDES "bundled(musl) = ${SORT3_MUSL_VERSION}")
endif()
# sort3's licence and the notices of the code in its program are %license.
if(SORT3_NOTICES)
  set(CPACK_RPM_USER_FILELIST "%license /usr/share/doc/sort3/LICENSE"
                              "%license /usr/share/doc/sort3/THIRD-PARTY-NOTICES.txt")
endif()
