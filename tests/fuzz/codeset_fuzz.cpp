// libFuzzer target: the codeset a locale's name states, which decides
// whether a terminal gets UTF-8. Any name (up to its first NUL) is read
// within its bounds, and answers as a plain reading of the rule does: the
// codeset is what follows the first dot, up to an "@"; UTF-8 is "utf-8" or
// "utf8" in any case.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "locale_name.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto length =
      static_cast<std::size_t>(std::find(data, data + size, std::uint8_t{0}) - data);
  const std::string name(reinterpret_cast<const char*>(data), length);
  const std::size_t dot = name.find('.');
  const bool states = dot != std::string::npos;
  std::string codeset = states ? name.substr(dot + 1, name.find('@', dot + 1) - dot - 1) : "";
  std::transform(codeset.begin(), codeset.end(), codeset.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  if (states_codeset(name.c_str()) != states) __builtin_trap();
  if (names_utf8(name.c_str()) != (states && (codeset == "utf-8" || codeset == "utf8"))) {
    __builtin_trap();
  }
  return 0;
}
