# Microsoft's compiler (cl.exe) and linker (link.exe), as Visual Studio 2022
# builds sort3.exe: their own options, none of GCC's.
#
# - Warnings at /W4; errors only where CMAKE_COMPILE_WARNING_AS_ERROR asks
#   (/WX), as for every compiler. The C runtime's "unsafe function"
#   deprecations (C4996 on scanf, wcscpy, getenv) are switched off by the
#   runtime's own macro: the program calls the standard functions.
# - Sources are UTF-8 (/utf-8): a Chinese Windows would otherwise read them
#   in code page 936. Standard C++ (/permissive-).
# - Hardened as Microsoft builds its own programs: buffer security checks
#   (/GS), Control Flow Guard (/guard:cf), address space layout
#   randomization and data execution prevention (/DYNAMICBASE, /NXCOMPAT),
#   and CET shadow stacks where the linker takes /CETCOMPAT.
# - Reproducible: no time stamps in the objects or the program (/Brepro).
# - The static runtime (/MT, /MTd for Debug): the program needs no Visual C++
#   runtime DLL, only what Windows itself has.
# - The manifest is the project's, compiled in with the version resource
#   (packaging/windows/sort3.rc.in): the linker makes none (/MANIFEST:NO).
# Options are for C++ alone, so that the resource compiler gets none of them.
include(CheckLinkerFlag)

set(CMAKE_MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
target_compile_options(sort3_options INTERFACE
  "$<$<COMPILE_LANGUAGE:CXX>:/W4;/utf-8;/permissive-;/GS;/guard:cf;/Brepro>")
target_compile_definitions(sort3_options INTERFACE
  "$<$<COMPILE_LANGUAGE:CXX>:_CRT_SECURE_NO_WARNINGS>")
target_link_options(sort3_options INTERFACE
  /guard:cf /DYNAMICBASE /NXCOMPAT /Brepro /MANIFEST:NO)
check_linker_flag(CXX /CETCOMPAT SORT3_HAS_CETCOMPAT)
if(SORT3_HAS_CETCOMPAT)
  target_link_options(sort3_options INTERFACE /CETCOMPAT)
endif()
