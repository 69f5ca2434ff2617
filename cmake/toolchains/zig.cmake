# Other systems and C libraries, cross-built here with zig, which carries the
# C library headers and stubs of macOS, FreeBSD, NetBSD and musl:
#   SORT3_ZIG          the zig program (0.16)
#   SORT3_ZIG_TARGET   zig's name of the target: aarch64-macos, x86_64-macos,
#                      x86_64-freebsd.14.0, aarch64-netbsd.10.1,
#                      x86_64-linux-musl, arm-linux-musleabihf, ...
#   SORT3_ZIG_CPU      the processor to build for, as zig names it
#                      (arm1176jzf_s: ARMv6 with VFPv2, the Raspberry Pi 1
#                      and Zero), else zig's default for the target
#   SORT3_PROCESSOR    the processor's name in the packages' names (armv6),
#                      else the target's
# CMake's system name comes from the target. Nothing of this machine's own
# headers and libraries is found. Programs for musl are static and run here
# as they are (aarch64 ones under qemu); those for macOS and the BSDs do not
# run here.
#
# libiconv, which macOS keeps apart from its C library and zig carries no
# stub of, is macos-sdk/usr/lib/libiconv.tbd: its three functions, under the
# name macOS loads it by. The BSDs and musl have iconv in their C library.
set(SORT3_ZIG "" CACHE FILEPATH "The zig program")
set(SORT3_ZIG_TARGET "" CACHE STRING "zig's name of the target, such as x86_64-linux-musl")
set(SORT3_ZIG_CPU "" CACHE STRING "zig's name of the processor, such as arm1176jzf_s")
set(SORT3_PROCESSOR "" CACHE STRING "The processor's name in the packages' names, such as armv6")
if(NOT SORT3_ZIG OR NOT SORT3_ZIG_TARGET)
  message(FATAL_ERROR "zig.cmake: set SORT3_ZIG and SORT3_ZIG_TARGET")
endif()
if(NOT SORT3_ZIG_TARGET MATCHES "^([a-z0-9_]+)-([a-z]+)")
  message(FATAL_ERROR "zig.cmake: '${SORT3_ZIG_TARGET}' is not a target such as x86_64-linux-musl")
endif()
set(zig_arch ${CMAKE_MATCH_1})
set(zig_os ${CMAKE_MATCH_2})
if(zig_os STREQUAL "macos")
  set(CMAKE_SYSTEM_NAME Darwin)
elseif(zig_os STREQUAL "freebsd")
  set(CMAKE_SYSTEM_NAME FreeBSD)
elseif(zig_os STREQUAL "netbsd")
  set(CMAKE_SYSTEM_NAME NetBSD)
elseif(zig_os STREQUAL "openbsd")
  set(CMAKE_SYSTEM_NAME OpenBSD)
elseif(zig_os STREQUAL "linux")
  set(CMAKE_SYSTEM_NAME Linux)
else()
  message(FATAL_ERROR "zig.cmake: no system of ours is '${zig_os}'")
endif()
# Apple names its 64-bit Arm processor arm64.
if(CMAKE_SYSTEM_NAME STREQUAL "Darwin" AND zig_arch STREQUAL "aarch64")
  set(CMAKE_SYSTEM_PROCESSOR arm64)
elseif(SORT3_PROCESSOR)
  set(CMAKE_SYSTEM_PROCESSOR ${SORT3_PROCESSOR})
else()
  set(CMAKE_SYSTEM_PROCESSOR ${zig_arch})
endif()
# CMake's own probe of the compiler passes -Wl,-v, which zig refuses, so it
# cannot find the pointer size itself.
if(zig_arch MATCHES "^(arm|x86)$")
  set(CMAKE_SIZEOF_VOID_P 4)
else()
  set(CMAKE_SIZEOF_VOID_P 8)
endif()
# A target of glibc's has a multiarch name, as Debian's cross compiler
# reports it (arm-linux-gnueabihf), from which dpkg-architecture names the
# .deb's architecture.
if(SORT3_ZIG_TARGET MATCHES "^([a-z0-9_]+)-linux-(gnu[a-z]*)")
  set(CMAKE_CXX_LIBRARY_ARCHITECTURE ${CMAKE_MATCH_1}-linux-${CMAKE_MATCH_2})
endif()
set(cpu "")
if(SORT3_ZIG_CPU)
  set(cpu " -mcpu=${SORT3_ZIG_CPU}")
endif()

# zig's compilers, archiver and ranlib under the names CMake wants, written
# once into the build folder (the compiler checks reuse them).
if(NOT SORT3_ZIG_WRAPPERS)
  set(SORT3_ZIG_WRAPPERS ${CMAKE_BINARY_DIR}/zig)
  foreach(tool IN ITEMS "cc;cc -target ${SORT3_ZIG_TARGET}${cpu}" "c++;c++ -target ${SORT3_ZIG_TARGET}${cpu}"
                        "ar;ar" "ranlib;ranlib")
    list(GET tool 0 name)
    list(GET tool 1 command)
    set(content "#!/bin/sh\nexec '${SORT3_ZIG}' ${command} \"$@\"\n")
    if(name STREQUAL "c++" AND DEFINED SORT3_TESTS AND NOT SORT3_TESTS)
      # A build of the program alone links nothing of libc++, as the
      # program links (-nostdlib++): CMake's first link and the checks'
      # neither, so that zig does not build libc++ for them.
      set(content "#!/bin/sh\nfor a in \"$@\"; do\n  case $a in -c | -E) exec '${SORT3_ZIG}' ${command} \"$@\" ;; esac\ndone\nexec '${SORT3_ZIG}' ${command} \"$@\" -nostdlib++\n")
    endif()
    file(CONFIGURE OUTPUT ${SORT3_ZIG_WRAPPERS}/${name} CONTENT "${content}")
    file(CHMOD ${SORT3_ZIG_WRAPPERS}/${name} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endforeach()
endif()
# zig compiles a target's libraries for each way a program is linked
# (position-independent or not, optimized or not):
# CMake's checks here compile without linking (a library; the checks of link
# flags still link: sort3_check_linker_flag in CMakeLists.txt), and their
# links and CMake's first, which names the compiler, are linked as the
# programs are: position-independent and optimized (unoptimized, zig would
# also build its debugging compiler_rt and its UBSan runtime, which no
# program here uses). aarch64-linux-musl from an empty cache took 173 s of
# processor time before the first of these, 105 s after it.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_CXX_FLAGS_INIT "-O2")
set(CMAKE_C_FLAGS_INIT "-O2")
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Darwin")
  string(APPEND CMAKE_CXX_FLAGS_INIT " -fPIE")
  string(APPEND CMAKE_C_FLAGS_INIT " -fPIE")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SORT3_ZIG SORT3_ZIG_TARGET SORT3_ZIG_CPU
     SORT3_PROCESSOR SORT3_ZIG_WRAPPERS)
set(CMAKE_C_COMPILER ${SORT3_ZIG_WRAPPERS}/cc)
set(CMAKE_CXX_COMPILER ${SORT3_ZIG_WRAPPERS}/c++)
set(CMAKE_AR ${SORT3_ZIG_WRAPPERS}/ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${SORT3_ZIG_WRAPPERS}/ranlib CACHE FILEPATH "")

cmake_path(GET SORT3_ZIG PARENT_PATH zig_home)
if(CMAKE_SYSTEM_NAME STREQUAL "Darwin")
  set(CMAKE_OSX_SYSROOT "")
  # Only for CMake's sake: nothing built here is installed.
  find_program(CMAKE_INSTALL_NAME_TOOL NAMES llvm-install-name-tool-16 llvm-install-name-tool
               install_name_tool REQUIRED)
  set(Iconv_INCLUDE_DIR ${zig_home}/lib/libc/include/any-darwin-any CACHE PATH "")
  set(CMAKE_FIND_ROOT_PATH ${CMAKE_CURRENT_LIST_DIR}/macos-sdk)
else()
  # zig's linker binds every symbol at load time unless asked otherwise; the
  # project binds lazily, as GNU ld does by default (docs/performance.md).
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-z,lazy")
  # A root with nothing in it: zig brings the C library itself.
  set(CMAKE_FIND_ROOT_PATH ${CMAKE_CURRENT_LIST_DIR}/zig-root-is-empty)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
