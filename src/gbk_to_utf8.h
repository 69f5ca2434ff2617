// The program's GBK bytes as UTF-8, converted piece by piece as they are
// handed on (POSIX systems, for a terminal that reads UTF-8). A character
// that a piece cuts off waits, whole in the end, for the piece that brings
// its rest; only the end of the output sends on, as it is, a first byte
// whose rest never came. A byte that is not GBK goes on as it is.
#pragma once

#include <iconv.h>

#include <cstddef>

class GbkToUtf8 {
 public:
  // Where the converted bytes go, with the `to` given to the constructor.
  using Sink = void (*)(void* to, const char* data, std::size_t size);

  // Nothing to undo at the end of a run: the program's one relay lives as
  // long as the process, and a destructor would tie the program to the C++
  // runtime's exception support.
  constexpr GbkToUtf8(Sink sink, void* to) : sink_(sink), to_(to) {}
  GbkToUtf8(const GbkToUtf8&) = delete;
  GbkToUtf8& operator=(const GbkToUtf8&) = delete;

  // Opens the conversion; false where the C library has no GBK.
  bool open();
  // Closes it, for a relay that does not last the whole run (the tests').
  void close();
  // Converts one piece and sends it on, but for a character cut off at its
  // end, which waits for the next piece.
  void pass(const char* data, std::size_t size);
  // The end of the output: sends on what waits, as it is.
  void finish();

 private:
  // Converts data and sends it on; answers how many bytes at its end are
  // the first part of a character.
  std::size_t convert(char* data, std::size_t size);

  Sink sink_;
  void* to_;
  iconv_t descriptor_ = nullptr;
  bool opened_ = false;
  // The first bytes of a character (two bytes at most in GBK).
  char kept_[4] = {};
  std::size_t kept_size_ = 0;
};
