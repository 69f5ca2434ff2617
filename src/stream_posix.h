// A stdio stream whose reads or writes go through functions of the program's
// own. The C libraries differ in how they make one (glibc and musl have
// fopencookie, macOS and the BSDs funopen); the build picks the file that
// implements this with the one the C library offers.
#pragma once

#include <sys/types.h>

#include <cstdio>

struct StreamFunctions {
  // Each is called as read(2) and write(2) would be, and answers as they do:
  // the bytes taken or given, 0 at end of input, -1 on a failure.
  ssize_t (*read)(char* buffer, size_t size);
  ssize_t (*write)(const char* data, size_t size);
};

// A stream that reads with `functions.read` ("r") or writes with
// `functions.write` ("w"); null where it cannot be made. `functions` must
// outlive the stream.
FILE* open_stream(const StreamFunctions& functions, const char* mode);
