# Included by CMakeLists.txt in a Unix build, once the C library is known (libc).
# A .deb for a Linux distribution's own build, against glibc, where dpkg can
# name the architecture: dpkg-architecture from the compiler's multiarch
# name (aarch64-linux-gnu: arm64, also when cross-compiling), else dpkg
# itself, for a native build.
find_program(DPKG dpkg)
find_program(DPKG_ARCHITECTURE dpkg-architecture)
set(deb_architecture "")
if(DPKG_ARCHITECTURE AND CMAKE_CXX_LIBRARY_ARCHITECTURE)
  execute_process(COMMAND ${DPKG_ARCHITECTURE} --host-type ${CMAKE_CXX_LIBRARY_ARCHITECTURE}
                          --query DEB_HOST_ARCH
                  OUTPUT_VARIABLE deb_architecture OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
elseif(DPKG AND NOT CMAKE_CROSSCOMPILING)
  execute_process(COMMAND ${DPKG} --print-architecture OUTPUT_VARIABLE deb_architecture
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
if(deb_architecture AND libc STREQUAL "glibc" AND NOT SORT3_STATIC)
  list(APPEND CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb_architecture})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(SORT3_DEB_FILE_NAME sort3_${SORT3_VERSION}_${deb_architecture}.deb)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  if(SORT3_HOMEPAGE)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${SORT3_HOMEPAGE})
  endif()
  # The glibc the program needs, as dpkg-shlibdeps reads it from the
  # program: flags such as -flto can raise it. Without dpkg-shlibdeps
  # (Debian package dpkg-dev), that of the project's own build.
  find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    message(STATUS "The .deb depends on libc6 (>= 2.34), as the project's own build needs: "
                   "no dpkg-shlibdeps (Debian package dpkg-dev) to read it from the program")
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34)")
  endif()
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
