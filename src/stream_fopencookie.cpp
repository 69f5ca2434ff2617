// Streams of our own through fopencookie (glibc, musl).

#include <cstdio>

#include "stream_posix.h"

namespace {

// The cookie is the address of the caller's own object, not a copy, so that object must outlive
// the stream.
const StreamFunctions& functions_of(void* cookie) {
  return *static_cast<const StreamFunctions*>(cookie);
}

ssize_t read_through(void* cookie, char* buffer, size_t size) {
  return functions_of(cookie).read(buffer, size);
}

ssize_t write_through(void* cookie, const char* data, size_t size) {
  return functions_of(cookie).write(data, size);
}

}  // namespace

FILE* open_stream(const StreamFunctions& functions, const char* mode) {
  cookie_io_functions_t io{};
  // The wrappers call through their pointer unchecked, so each is installed only where its
  // function exists.
  if (functions.read != nullptr) io.read = read_through;
  if (functions.write != nullptr) io.write = write_through;
  return fopencookie(const_cast<StreamFunctions*>(&functions), mode, io);
}
