// What the program writes, byte for byte, for a given input on standard input.
// Shared by the tests of every platform: the texts are GBK and every line ends
// in a line feed; the pause message that follows the result line is each
// platform's own.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "texts.h"

namespace expected {

inline const std::string kOpening = TITLE_LINE PROMPT_LINE;
inline const std::string kHeading = RESULT_HEADING;
inline const std::string kPause = PAUSE_TEXT;

// The same lines ended by carriage return and line feed, as Windows text mode
// writes them and a terminal shows them.
inline std::string with_crlf(const std::string& lines) {
  std::string text;
  for (char ch : lines) {
    if (ch == '\n') text += '\r';
    text += ch;
  }
  return text;
}

// Everything up to the pause, for a run that ends with the given result line.
inline std::string dialogue(const std::string& result_line) {
  return kOpening + kHeading + result_line + "\n";
}

}  // namespace expected

struct DialogueCase {
  const char* name;
  std::string input;
  std::string result_line;  // without its line feed
};

inline const std::vector<DialogueCase> kDialogueCases = {
    {"one_line", "3 1 2\n", "1  2  3"},
    {"three_lines", "10\n-4\n7\n", "-4  7  10"},
    {"blank_lines_and_spaces", "\n\n   \t5   6\n\n  4\n", "4  5  6"},
    {"windows_line_ends", "3\r\n1\r\n2\r\n", "1  2  3"},
    {"signs", "+5 -5 0\n", "-5  0  5"},
    {"leading_zeros_are_decimal", "007 08 9\n", "7  8  9"},
    {"already_ascending", "1 2 3\n", "1  2  3"},
    {"descending", "3 2 1\n", "1  2  3"},
    {"equal_numbers_kept", "2 2 1\n", "1  2  2"},
    {"all_equal", "7 7 7\n", "7  7  7"},
    {"range_extremes", "2147483647 -2147483648 0\n", "-2147483648  0  2147483647"},
    {"trailing_input_ignored", "3 1 2 99 -100 junk\n", "1  2  3"},
    {"no_line_feed_at_end", "9 8 7", "7  8  9"},
    // What the read did not fill stays 0.
    {"commas_fill_only_a", "3,1,2\n", "0  0  3"},
    {"input_ends_after_two", "4 9", "0  4  9"},
    {"input_ends_after_one", "-6\n", "-6  0  0"},
    {"no_input", "", "0  0  0"},
    {"not_a_number", "abc\n", "0  0  0"},
    {"garbage_after_one", "5 x 1\n", "0  0  5"},
    {"sign_without_digits", "- 4 5\n", "0  0  0"},
};

// A number outside the 32-bit range is converted as the C library's scanf
// converts it, which differs by C library and word size (as measured on each
// program CI runs):
//   low_bits  its low 32 bits: glibc on 64-bit processors, musl on any
//   clamped   the nearest end of the range: glibc on 32-bit processors, and
//             Windows (mingw-w64's scanf)
// SORT3_TEST_NUMBER_CONVERSION ("low_bits" or "clamped") names the one of
// the program under test where it is not the test's own (a program of
// another build: cross-built, or a release file's); else the test's C
// library names it, and a C library not measured names none.
inline const char* const kOutOfRangeInput = "2147483648 -2147483649 99999999999\n";
inline const char* number_conversion() {
  if (const char* named = std::getenv("SORT3_TEST_NUMBER_CONVERSION")) return named;
#if defined(_WIN32) || (defined(__GLIBC__) && UINTPTR_MAX == 0xffffffffu)
  return "clamped";
#elif defined(__linux__)
  return "low_bits";
#else
  return nullptr;
#endif
}
inline std::optional<std::string> out_of_range_result(const char* conversion) {
  if (conversion == nullptr) return std::nullopt;
  const std::string name = conversion;
  if (name == "low_bits") return "-2147483648  1215752191  2147483647";
  if (name == "clamped") return "-2147483648  2147483647  2147483647";
  return std::nullopt;
}
