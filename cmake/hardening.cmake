# The hardening a Linux distribution builds its programs with, for every
# target of ours but MSVC's (cmake/msvc.cmake), so that the program from a
# plain build is as hardened as a packaged one: position-independent
# executables, stack protection, checked buffer sizes in the C library's
# functions, stack-clash protection, control-flow protection where the
# processor has it (-fcf-protection on x86, return addresses signed and
# branch targets marked on arm64), and read-only relocations. The linker
# marks a program for the processor's enforcement (IBT and SHSTK, BTI) only
# where every object linked in is marked, the C library's start files too. Binding stays lazy (no -z now): on a program that runs for a
# moment, resolving every symbol at start costs more than the whole rest of
# the run (docs/performance.md).
#
# The caller's flags win: a packager's CXXFLAGS that define or undefine
# _FORTIFY_SOURCE (Debian sets 2, Arch and Ubuntu 3) keep their level.
#
# A flag is used only where the compiler takes it without a word: Clang
# accepts -fstack-clash-protection for macOS and ignores it with a warning.
# The -z options are the ELF linkers' (Apple's linker refuses them).

include(CheckCXXSourceCompiles)
include(CheckPIESupported)

check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

foreach(flag IN ITEMS -fstack-protector-strong -fstack-clash-protection -fcf-protection
                      -mbranch-protection=standard)
  # A Windows program probes its stack page by page by the system's own
  # convention (___chkstk_ms), and 32-bit Windows enforces no control-flow
  # protection: clang ignores both flags there, with a warning.
  if(MINGW AND flag MATCHES "^-f(stack-clash|cf)-protection$")
    continue()
  endif()
  string(MAKE_C_IDENTIFIER "SORT3_HAS${flag}" has_flag)
  set(CMAKE_REQUIRED_FLAGS ${flag})
  check_cxx_source_compiles("int main() { return 0; }" ${has_flag} FAIL_REGEX "[Ww]arning")
  unset(CMAKE_REQUIRED_FLAGS)
  if(${has_flag})
    target_compile_options(sort3_options INTERFACE ${flag})
    # MinGW's stack protector and checked functions are GCC's libssp, which
    # the driver links (statically, in a -static link) only when told.
    if(MINGW AND flag MATCHES "^-fstack-protector")
      target_link_options(sort3_options INTERFACE ${flag})
    endif()
  endif()
endforeach()

# Only where the compiler optimizes: without optimization the C library
# checks nothing and warns that it cannot.
if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
  target_compile_options(sort3_options INTERFACE
    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()

if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
  sort3_check_linker_flag("LINKER:-z,relro" SORT3_HAS_RELRO)
  if(SORT3_HAS_RELRO)
    target_link_options(sort3_options INTERFACE "LINKER:-z,relro")
  endif()
endif()
