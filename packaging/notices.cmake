# The notices of others' code that the program contains, taken from the files
# of the build machine, never retyped: THIRD-PARTY-NOTICES.txt, written into
# the build folder as SORT3_NOTICES (empty where the program contains no one
# else's code that asks for its notice to travel with it).
# - zig's builds: zig's own compiler_rt (and, with musl, its libc functions),
#   under zig's LICENSE; with musl also musl, linked in statically, under
#   its COPYRIGHT, its version (SORT3_MUSL_VERSION) from musl's version.h.
#   Against glibc (the armhf .deb), none: glibc's start-up code and LLVM's
#   libunwind, whose licences ask nothing of a binary.
# - the MinGW build: each part of mingw-w64's runtime and of GCC's that
#   sort3.exe holds (start-up code, gdtoa and printf's core, scanf and the
#   rest, GCC's runtime with libssp), the pieces it covers, and its licence
#   and notice, from Debian's copyright files of mingw-w64 and of its GCC
#   (packaging/windows/mingw-notices).
# SORT3_BUNDLED is what the copyright file adds for the program's other
# holders, "YEARS HOLDER (PART)" a line.
# The .deb's program links glibc and GCC's start-up code, whose licences ask
# nothing of a program (LGPL's dynamic linking; GCC's runtime exception).
set(SORT3_NOTICES "")
set(SORT3_BUNDLED "")
# Where the program lies in each file made from the build (the tarball's
# bin/, the RPM's usr/bin/), the licence of the whole program with its
# linked-in parts, and the paragraphs of the licences that are not sort3's.
set(SORT3_BUNDLED_PATHS "bin/sort3 usr/bin/sort3")
set(SORT3_BUNDLED_LICENSE "Expat")
set(SORT3_BUNDLED_PARAGRAPHS "")
set(SORT3_BUNDLED_COMMENT "linked in statically; the notices are in THIRD-PARTY-NOTICES.txt")
set(SORT3_MUSL_VERSION "")
set(notices ${CMAKE_CURRENT_BINARY_DIR}/doc/THIRD-PARTY-NOTICES.txt)

# The first "Copyright ..." line of a notice, without the word and sign.
function(holder_of file out)
  file(STRINGS ${file} lines REGEX "^Copyright " ENCODING UTF-8)
  list(GET lines 0 line)
  string(REGEX REPLACE "^Copyright (\\(c\\)|©) *" "" line "${line}")
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# A licence text as the body of a field of a machine-readable copyright
# file: each line indented by one space, an empty line a single dot.
function(copyright_body text out)
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REGEX REPLACE "^ +" "" text "${text}")
  string(REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text " ${text}")
  string(REGEX REPLACE "\n  +" "\n " text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

if(SORT3_ZIG AND SORT3_ZIG_TARGET MATCHES "-linux-gnu")
  # Against glibc (the armhf .deb), the program holds zig's copy of glibc's
  # start-up code, under glibc's exception for it, and LLVM's libunwind,
  # whose exception asks nothing of a binary; nothing of zig's own. The
  # copyright file names both, their holders and licences taken from the
  # sources zig carries.
  cmake_path(GET SORT3_ZIG PARENT_PATH zig_home)
  file(GLOB start ${zig_home}/lib/libc/glibc/sysdeps/arm/start-*.S)
  list(GET start 0 start)
  file(READ ${start} start_text)
  string(REGEX MATCH "Copyright \\(C\\) ([^\n]+)" glibc_holder "${start_text}")
  string(REGEX MATCH "   The GNU C Library is free software.*into another program\\.\\)"
         glibc_licence "${start_text}")
  file(READ ${zig_home}/lib/libunwind/LICENSE.TXT llvm_text)
  string(REGEX MATCH "---- LLVM Exceptions to the Apache 2.0 License ----\n.*Combined\nSoftware\.\n"
         llvm_exception "${llvm_text}")
  if(NOT glibc_holder OR NOT glibc_licence OR NOT llvm_exception)
    message(FATAL_ERROR "zig's glibc start-up sources or libunwind's LICENSE.TXT are not as "
                        "packaging/notices.cmake reads them")
  endif()
  string(REGEX REPLACE "^Copyright \\(C\\) " "" glibc_holder "${glibc_holder}")
  string(CONCAT SORT3_BUNDLED "${glibc_holder} (glibc's start-up code, as zig carries it)\n"
                "the LLVM project's contributors (libunwind, as zig carries it)\n")
  set(SORT3_BUNDLED_LICENSE "Expat and LGPL-2.1+ and Apache-2.0 with LLVM exception")
  string(CONCAT lgpl "${glibc_licence}\n\nOn Debian systems, the full text of the GNU Lesser "
                "General Public License version 2.1 is in\n/usr/share/common-licenses/LGPL-2.1.")
  copyright_body("${lgpl}" lgpl)
  string(CONCAT apache "libunwind is under the Apache License, version 2.0, with the LLVM "
                "exceptions.\nOn Debian systems, the full text of the Apache License 2.0 is "
                "in\n/usr/share/common-licenses/Apache-2.0.\n\n${llvm_exception}")
  copyright_body("${apache}" apache)
  string(CONCAT SORT3_BUNDLED_PARAGRAPHS "\nLicense: LGPL-2.1+\n${lgpl}\n"
                "\nLicense: Apache-2.0 with LLVM exception\n${apache}\n")
  set(SORT3_BUNDLED_PATHS "usr/bin/sort3")
  set(SORT3_BUNDLED_COMMENT "linked in statically; their licences ask for no notice with a program")
elseif(SORT3_ZIG)
  cmake_path(GET SORT3_ZIG PARENT_PATH zig_home)
  execute_process(COMMAND ${SORT3_ZIG} version OUTPUT_VARIABLE zig_version
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  file(READ ${zig_home}/LICENSE zig_license)
  holder_of(${zig_home}/LICENSE zig_holder)
  set(text "sort3 ${SORT3_VERSION}: notices of the code of others in its program\n\n")
  if(SORT3_ZIG_TARGET MATCHES "-linux-musl")
    set(musl ${zig_home}/lib/libc/musl)
    file(STRINGS ${musl}/src/internal/version.h version_line REGEX "^#define VERSION ")
    string(REGEX REPLACE "^#define VERSION \"([^\"]+)\"$" "\\1" SORT3_MUSL_VERSION "${version_line}")
    file(READ ${musl}/COPYRIGHT musl_copyright)
    holder_of(${musl}/COPYRIGHT musl_holder)
    string(APPEND text
      "The program is linked statically with musl ${SORT3_MUSL_VERSION}, the C library, "
      "as zig ${zig_version} carries it.\nIts COPYRIGHT file:\n\n${musl_copyright}\n\n")
    string(APPEND SORT3_BUNDLED "${musl_holder} (musl ${SORT3_MUSL_VERSION}, linked in)\n")
  endif()
  set(runtime "compiler_rt")
  if(SORT3_ZIG_TARGET MATCHES "-linux-musl")
    set(runtime "compiler_rt and its C library functions")
  endif()
  string(APPEND text
    "The program contains functions of zig ${zig_version}'s own runtime (${runtime}), "
    "linked in by the compiler that built it.\nzig's LICENSE file:\n\n${zig_license}")
  string(APPEND SORT3_BUNDLED "${zig_holder} (zig ${zig_version}'s runtime, linked in)\n")
  file(WRITE ${notices} "${text}")
  set(SORT3_NOTICES ${notices})
elseif(MINGW)
  find_file(SORT3_MINGW_COPYRIGHT copyright PATHS /usr/share/doc/mingw-w64-common
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
            DOC "mingw-w64's copyright file (Debian package mingw-w64-common)")
  find_file(SORT3_GCC_MINGW_COPYRIGHT copyright PATHS /usr/share/doc/gcc-mingw-w64-base
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
            DOC "GCC's copyright file for mingw-w64 (Debian package gcc-mingw-w64-base)")
  if(NOT SORT3_MINGW_COPYRIGHT OR NOT SORT3_GCC_MINGW_COPYRIGHT)
    message(FATAL_ERROR "No copyright file of mingw-w64 or of its GCC, whose runtimes sort3.exe "
                        "contains: install Debian's mingw-w64-common and gcc-mingw-w64-base, or "
                        "set SORT3_MINGW_COPYRIGHT and SORT3_GCC_MINGW_COPYRIGHT")
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  cmake_path(GET notices PARENT_PATH notices_folder)
  file(MAKE_DIRECTORY ${notices_folder})
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/packaging/windows/mingw-notices
            ${SORT3_VERSION} ${SORT3_MINGW_COPYRIGHT} ${SORT3_GCC_MINGW_COPYRIGHT} ${notices}
    COMMAND_ERROR_IS_FATAL ANY)
  set(SORT3_NOTICES ${notices})
endif()
