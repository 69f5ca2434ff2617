# Linux on another processor, with Debian's cross compilers, for checking that
# the program behaves the same there: SORT3_TRIPLE names the target, such as
# s390x-linux-gnu (64-bit, big-endian) or i686-linux-gnu (32-bit). Programs
# built here run under qemu's user-mode emulator.
set(SORT3_TRIPLE "" CACHE STRING "The target's GNU triple, such as s390x-linux-gnu")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SORT3_TRIPLE)  # the compiler checks, too
if(NOT SORT3_TRIPLE)
  message(FATAL_ERROR "linux-cross.cmake: set SORT3_TRIPLE")
endif()
string(REGEX MATCH "^[^-]+" processor "${SORT3_TRIPLE}")
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${processor})
set(CMAKE_CXX_COMPILER ${SORT3_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${SORT3_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
