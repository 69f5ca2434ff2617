# How the POSIX layer makes its own stdio streams (src/stream_posix.h):
# fopencookie where the C library has it (glibc, musl), else funopen (macOS,
# the BSDs). SORT3_STREAMS names one to use whatever the C library offers;
# funopen on glibc is libbsd's (Debian package libbsd-dev). Adds the file
# that implements it to sort3_console, with what it needs.
include(CheckCXXSymbolExists)

set(SORT3_STREAMS "" CACHE STRING
  "How the program makes its own streams: fopencookie or funopen; empty: what the C library has")
set_property(CACHE SORT3_STREAMS PROPERTY STRINGS "" fopencookie funopen)

check_cxx_symbol_exists(fopencookie stdio.h SORT3_LIBC_HAS_FOPENCOOKIE)
check_cxx_symbol_exists(funopen stdio.h SORT3_LIBC_HAS_FUNOPEN)
set(streams ${SORT3_STREAMS})
if(NOT streams)
  if(SORT3_LIBC_HAS_FOPENCOOKIE)
    set(streams fopencookie)
  elseif(SORT3_LIBC_HAS_FUNOPEN)
    set(streams funopen)
  else()
    message(FATAL_ERROR "The C library has neither fopencookie nor funopen")
  endif()
endif()
if(NOT streams MATCHES "^(fopencookie|funopen)$")
  message(FATAL_ERROR "SORT3_STREAMS is '${streams}': fopencookie, funopen or empty")
endif()
target_sources(sort3_console PRIVATE ${PROJECT_SOURCE_DIR}/src/stream_${streams}.cpp)

if(streams STREQUAL "fopencookie" AND NOT SORT3_LIBC_HAS_FOPENCOOKIE)
  message(FATAL_ERROR "SORT3_STREAMS is fopencookie, which this C library does not have")
endif()
if(streams STREQUAL "funopen" AND NOT SORT3_LIBC_HAS_FUNOPEN)
  find_package(PkgConfig)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(LIBBSD IMPORTED_TARGET libbsd-overlay)
  endif()
  if(NOT LIBBSD_FOUND)
    message(FATAL_ERROR "SORT3_STREAMS is funopen, which this C library does not have: "
                        "install libbsd's (Debian package libbsd-dev) and pkg-config")
  endif()
  target_link_libraries(sort3_console PRIVATE PkgConfig::LIBBSD)
  set(streams "funopen (libbsd's)")
endif()
message(STATUS "Streams of the program's own: ${streams}")
