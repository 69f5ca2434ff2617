// Streams of our own through funopen (macOS and the BSDs; libbsd's on glibc).
// funopen's functions count in int; an answer is never more than was asked,
// so it fits.

#include <cstdio>

#include "stream_posix.h"

namespace {

const StreamFunctions& functions_of(void* cookie) {
  return *static_cast<const StreamFunctions*>(cookie);
}

size_t as_size(int size) {
  return size < 0 ? 0 : static_cast<size_t>(size);
}

int read_through(void* cookie, char* buffer, int size) {
  return static_cast<int>(functions_of(cookie).read(buffer, as_size(size)));
}

int write_through(void* cookie, const char* data, int size) {
  return static_cast<int>(functions_of(cookie).write(data, as_size(size)));
}

}  // namespace

FILE* open_stream(const StreamFunctions& functions, const char* mode) {
  const bool reads = mode[0] == 'r';
  return funopen(const_cast<StreamFunctions*>(&functions), reads ? read_through : nullptr,
                 reads ? nullptr : write_through, nullptr, nullptr);
}
