/*
 * Turns GBK bytes into UTF-8 through iconv and hands the results to the sink. pass puts the bytes
 * kept from the previous call in front of the new ones, and convert answers how long an unfinished
 * tail is, to be kept in turn. open must have succeeded before pass, as convert uses the
 * descriptor unchecked; finish comes last.
 */
#include "gbk_to_utf8.h"

#include <cerrno>
#include <cstring>

void GbkToUtf8::close() {
  if (opened_) iconv_close(descriptor_);
  opened_ = false;
}

bool GbkToUtf8::open() {
  if (!opened_) {
    descriptor_ = iconv_open("UTF-8", "GBK");
    // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open's failure is (iconv_t)-1
    opened_ = descriptor_ != reinterpret_cast<iconv_t>(-1);
  }
  return opened_;
}

std::size_t GbkToUtf8::convert(char* data, std::size_t size) {
  char* in = data;
  std::size_t in_left = size;
  while (in_left > 0) {
    char out[1024];
    char* out_end = out;
    std::size_t out_left = sizeof out;
    // Moves in and in_left past what was converted. E2BIG only means that out is full, so the loop
    // goes round for the rest.
    const std::size_t r = iconv(descriptor_, &in, &in_left, &out_end, &out_left);
    const int error = r == static_cast<std::size_t>(-1) ? errno : 0;
    sink_(to_, out, static_cast<std::size_t>(out_end - out));
    // EINVAL: a character cut off, whose rest the next piece has.
    if (error != 0 && error != E2BIG && error != EILSEQ) break;
    if (error == EILSEQ) {
      sink_(to_, in, 1);
      ++in;
      --in_left;
      iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return in_left;
}

void GbkToUtf8::pass(const char* data, std::size_t size) {
  while (size > 0) {
    char piece[1024];
    std::memcpy(piece, kept_, kept_size_);
    // With 1 byte kept, room is 1023: a call with 2000 bytes takes 1023, then 977.
    const std::size_t room = sizeof piece - kept_size_;
    const std::size_t taken = size < room ? size : room;
    std::memcpy(piece + kept_size_, data, taken);
    data += taken;
    size -= taken;
    const std::size_t used = kept_size_ + taken;
    std::size_t left = convert(piece, used);
    if (left > sizeof kept_) {
      // Longer than any character: not the start of one.
      sink_(to_, piece + used - left, left);
      left = 0;
    }
    std::memcpy(kept_, piece + used - left, left);
    kept_size_ = left;
  }
}

void GbkToUtf8::finish() {
  if (kept_size_ > 0) sink_(to_, kept_, kept_size_);
  kept_size_ = 0;
  if (opened_) iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
}
