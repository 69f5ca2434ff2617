# macOS (Apple silicon or Intel), cross-built here with zig, which carries
# macOS's C library headers and stubs of its system libraries: for checking
# that the program and its tests build and link for macOS. Nothing built here
# runs here.
#   SORT3_ZIG          the zig program (0.11)
#   SORT3_MACOS_ARCH   arm64 (the default) or x86_64
# libiconv, which macOS keeps apart from its C library and zig carries no
# stub of, is macos-sdk/usr/lib/libiconv.tbd: its three functions, under the
# name macOS loads it by.
set(SORT3_ZIG "" CACHE FILEPATH "The zig program")
set(SORT3_MACOS_ARCH arm64 CACHE STRING "arm64 or x86_64")
if(NOT SORT3_ZIG)
  message(FATAL_ERROR "macos-zig.cmake: set SORT3_ZIG to the zig program")
endif()
if(SORT3_MACOS_ARCH STREQUAL "arm64")
  set(zig_target aarch64-macos)
elseif(SORT3_MACOS_ARCH STREQUAL "x86_64")
  set(zig_target x86_64-macos)
else()
  message(FATAL_ERROR "macos-zig.cmake: SORT3_MACOS_ARCH is arm64 or x86_64")
endif()

set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR ${SORT3_MACOS_ARCH})
set(CMAKE_OSX_SYSROOT "")
# CMake's own probe of the compiler passes -Wl,-v, which zig refuses, so it
# cannot find the pointer size itself.
set(CMAKE_SIZEOF_VOID_P 8)
# Only for CMake's sake: nothing built here is installed.
find_program(CMAKE_INSTALL_NAME_TOOL NAMES llvm-install-name-tool-16 llvm-install-name-tool
             install_name_tool REQUIRED)

# zig's compilers, archiver and ranlib under the names CMake wants, written
# once into the build folder (the compiler checks reuse them).
if(NOT SORT3_ZIG_WRAPPERS)
  set(SORT3_ZIG_WRAPPERS ${CMAKE_BINARY_DIR}/zig)
  foreach(tool IN ITEMS "cc;cc -target ${zig_target}" "c++;c++ -target ${zig_target}" "ar;ar"
                        "ranlib;ranlib")
    list(GET tool 0 name)
    list(GET tool 1 command)
    file(CONFIGURE OUTPUT ${SORT3_ZIG_WRAPPERS}/${name}
         CONTENT "#!/bin/sh\nexec '${SORT3_ZIG}' ${command} \"$@\"\n")
    file(CHMOD ${SORT3_ZIG_WRAPPERS}/${name} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endforeach()
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SORT3_ZIG SORT3_MACOS_ARCH SORT3_ZIG_WRAPPERS)
set(CMAKE_C_COMPILER ${SORT3_ZIG_WRAPPERS}/cc)
set(CMAKE_CXX_COMPILER ${SORT3_ZIG_WRAPPERS}/c++)
set(CMAKE_AR ${SORT3_ZIG_WRAPPERS}/ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${SORT3_ZIG_WRAPPERS}/ranlib CACHE FILEPATH "")

cmake_path(GET SORT3_ZIG PARENT_PATH zig_home)
set(Iconv_INCLUDE_DIR ${zig_home}/lib/libc/include/any-macos-any CACHE PATH "")
set(CMAKE_FIND_ROOT_PATH ${CMAKE_CURRENT_LIST_DIR}/macos-sdk)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
