# A stand-in for Visual Studio's compiler, for checking the MSVC branch of the
# build on Linux: clang-cl in MSVC mode (CMake sees MSVC, "MSVC-like
# command-line"), lld-link, llvm-rc and llvm-mt, with Wine's C runtime and
# Windows SDK headers and import libraries in place of Microsoft's, and
# libc++'s headers in place of its STL. It is not Microsoft's toolchain:
# clang-cl takes options that cl.exe refuses, so .ci/check-msvc reads every
# command it runs.
#   SORT3_WINE_ROOT   where Debian's libwine-dev:i386 is unpacked
#   SORT3_LLVM        LLVM's folder (/usr/lib/llvm-16)
# What the stand-in libraries lack, it makes in the build folder: the .lib
# names MSVC links by, an empty oldnames.lib, and the buffer security check
# of Microsoft's static runtime (msvc-stand-in/runtime_checks.c).
set(SORT3_WINE_ROOT "" CACHE PATH "Where libwine-dev:i386 is unpacked")
set(SORT3_LLVM /usr/lib/llvm-16 CACHE PATH "LLVM's folder")
if(NOT EXISTS ${SORT3_WINE_ROOT}/usr/include/wine/wine/msvcrt/stdio.h)
  message(FATAL_ERROR "msvc-stand-in.cmake: no Wine headers under SORT3_WINE_ROOT "
                      "('${SORT3_WINE_ROOT}'): unpack libwine-dev:i386 there")
endif()
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

# Made once, in the build folder; the compiler checks reuse them.
if(NOT SORT3_STAND_IN_TOOLS)
  set(SORT3_STAND_IN_TOOLS ${CMAKE_BINARY_DIR}/msvc-stand-in)
endif()
set(tools ${SORT3_STAND_IN_TOOLS})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SORT3_STAND_IN_TOOLS)
file(MAKE_DIRECTORY ${tools}/bin ${tools}/lib)
# clang's cl driver answers to the name clang-cl.
file(CREATE_LINK ${SORT3_LLVM}/bin/clang ${tools}/bin/clang-cl SYMBOLIC)
set(CMAKE_C_COMPILER ${tools}/bin/clang-cl)
set(CMAKE_CXX_COMPILER ${tools}/bin/clang-cl)
set(CMAKE_C_COMPILER_TARGET i686-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET i686-pc-windows-msvc)
set(CMAKE_LINKER ${SORT3_LLVM}/bin/lld-link CACHE FILEPATH "")
set(CMAKE_RC_COMPILER ${SORT3_LLVM}/bin/llvm-rc CACHE FILEPATH "")
set(CMAKE_MT ${SORT3_LLVM}/bin/llvm-mt CACHE FILEPATH "")
set(CMAKE_AR ${SORT3_LLVM}/bin/llvm-lib CACHE FILEPATH "")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SORT3_WINE_ROOT SORT3_LLVM)

set(wine_include ${SORT3_WINE_ROOT}/usr/include/wine/wine)
set(wine_lib ${SORT3_WINE_ROOT}/usr/lib/i386-linux-gnu/wine/i386-windows)
# Wine's headers: WCHAR as wchar_t, as in Microsoft's SDK; their own i386
# interlocked functions renamed, so as not to collide with clang's builtins.
# libc++'s headers come before clang's own, as its <cstddef> requires.
set(flags
  "/clang:-isystem${SORT3_LLVM}/include/c++/v1"
  "-imsvc ${wine_include}/msvcrt -imsvc ${wine_include}/windows"
  "-D_LIBCPP_NO_AUTO_LINK -DWINE_UNICODE_NATIVE")
foreach(name IN ITEMS _InterlockedAnd64 _InterlockedOr64 _InterlockedXor64 _InterlockedExchangeAdd64
                      _InterlockedIncrement64 _InterlockedDecrement64
                      _InterlockedCompareExchangePointer _InterlockedExchangePointer)
  string(APPEND flags " -D${name}=sort3_wine_${name}")
endforeach()
string(REPLACE ";" " " flags "${flags}")
set(CMAKE_C_FLAGS_INIT "${flags}")
set(CMAKE_CXX_FLAGS_INIT "${flags}")
# llvm-rc does not honour #pragma code_page, as rc.exe does.
set(rc_flags "-C 65001 -I ${wine_include}/windows")
set(CMAKE_RC_FLAGS_INIT "${rc_flags}")

# The libraries under the names MSVC's objects ask for: each of Wine's
# import libraries as NAME.lib, and Wine's ucrtbase for every C runtime
# library of Microsoft's, whichever runtime option was chosen: the program
# imports ucrtbase.dll here, where Microsoft's /MT links no runtime DLL.
file(GLOB wine_libraries RELATIVE ${wine_lib} ${wine_lib}/lib*.a)
foreach(library IN LISTS wine_libraries)
  string(REGEX REPLACE "^lib(.*)\\.a$" "\\1" name ${library})
  file(CREATE_LINK ${wine_lib}/${library} ${tools}/lib/${name}.lib SYMBOLIC)
endforeach()
foreach(name IN ITEMS libcmt libcmtd msvcrt msvcrtd libucrt libucrtd libvcruntime libvcruntimed
                      libcpmt libcpmtd)
  file(CREATE_LINK ${wine_lib}/libucrtbase.a ${tools}/lib/${name}.lib SYMBOLIC)
endforeach()
if(NOT EXISTS ${tools}/lib/runtime_checks.obj)
  execute_process(
    COMMAND ${tools}/bin/clang-cl --target=i686-pc-windows-msvc /nologo /c /O2 /GS- /Zl
            -imsvc ${wine_include}/msvcrt -imsvc ${wine_include}/windows
            /Fo${tools}/lib/runtime_checks.obj
            -- ${CMAKE_CURRENT_LIST_DIR}/msvc-stand-in/runtime_checks.c
    COMMAND_ERROR_IS_FATAL ANY)
  # No old POSIX names are used: an empty library answers the default one.
  execute_process(COMMAND ${CMAKE_AR} /nologo /llvmlibempty /out:${tools}/lib/oldnames.lib
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
# Wine's objects have no table of safe exception handlers; its ucrtbase
# offers both main and wmain; Wine's ntdll has the stack probe, _chkstk.
set(link_flags
  "/LIBPATH:${tools}/lib /safeseh:no /entry:mainCRTStartup ${tools}/lib/runtime_checks.obj ntdll.lib")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${link_flags}")

# What the stand-in adds to every command, for the check to tell apart from
# what the project asks of cl, link and rc.
set(SORT3_STAND_IN_COMPILER "${CMAKE_CXX_COMPILER}" CACHE INTERNAL "")
set(SORT3_STAND_IN_COMPILE_FLAGS "--target=${CMAKE_CXX_COMPILER_TARGET};${flags}" CACHE INTERNAL "")
set(SORT3_STAND_IN_LINK_FLAGS "${link_flags}" CACHE INTERNAL "")
set(SORT3_STAND_IN_RC_FLAGS "${rc_flags}" CACHE INTERNAL "")
