// The conversion for a UTF-8 terminal, driven in the process: wherever the
// output is cut into pieces (a flush may fall anywhere, inside a character
// too), the terminal gets the bytes of the whole converted at once, nothing
// lost or doubled.

#include "gbk_to_utf8.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "case_name.h"

struct Relayed {
  const char* name;
  std::string gbk;
  std::string terminal;  // what the terminal gets, however the output is cut
};

namespace {

void append(void* to, const char* data, std::size_t size) {
  static_cast<std::string*>(to)->append(data, size);
}

// The terminal's bytes when the output comes in the given pieces.
std::string relayed(const std::vector<std::string>& pieces) {
  std::string terminal;
  GbkToUtf8 relay(append, &terminal);
  EXPECT_TRUE(relay.open());
  for (const std::string& piece : pieces) relay.pass(piece.data(), piece.size());
  relay.finish();
  relay.close();
  return terminal;
}

// iconv's conversion of the whole, in one call; empty if it fails.
std::string iconv_whole(std::string gbk) {
  iconv_t descriptor = iconv_open("UTF-8", "GBK");
  std::string utf8(gbk.size() * 3, '\0');
  char* in = gbk.data();
  std::size_t in_left = gbk.size();
  char* out = utf8.data();
  std::size_t out_left = utf8.size();
  const bool done =
      iconv(descriptor, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1);
  iconv_close(descriptor);
  utf8.resize(utf8.size() - out_left);
  return done ? utf8 : std::string();
}

const std::vector<Relayed> kRelayed = {
    // A title: two-byte characters, and a line feed.
    {"text", "\xC8\xFD\xCA\xFD\xD6\xB5\n", "\xE4\xB8\x89\xE6\x95\xB0\xE5\x80\xBC\n"},
    // One character, then a one-byte one.
    {"character_and_line_feed", "\xE2\xBC\n", "\xE9\xA5\xA7\n"},
    // One-byte, two-byte and, as they are, bytes that are no GBK (0xFF; 0x81
    // followed by a byte that cannot end a character).
    {"mixed_and_invalid",
     "a\xC8\xFD"
     "b\xFF\x81\x20\xCA\xFD.",
     "a\xE4\xB8\x89"
     "b\xFF\x81\x20\xE6\x95\xB0."},
    // A first byte at the very end, whose rest never comes: as it is.
    {"cut_off_at_the_end", "\xC8\xFD\xC8", "\xE4\xB8\x89\xC8"},
};

class Relay : public testing::TestWithParam<Relayed> {};

TEST_P(Relay, GivesTheWholeWhereverTheOutputIsCut) {
  const Relayed& c = GetParam();
  EXPECT_EQ(relayed({c.gbk}), c.terminal) << "in one piece";
  for (std::size_t cut = 0; cut <= c.gbk.size(); ++cut) {
    EXPECT_EQ(relayed({c.gbk.substr(0, cut), c.gbk.substr(cut)}), c.terminal) << "cut at " << cut;
  }
  std::vector<std::string> bytes;
  for (char byte : c.gbk) bytes.emplace_back(1, byte);
  EXPECT_EQ(relayed(bytes), c.terminal) << "a byte at a time";
}

INSTANTIATE_TEST_SUITE_P(Outputs, Relay, testing::ValuesIn(kRelayed), CaseName());

TEST(Relay, ConvertsValidTextAsIconvDoesTheWhole) {
  for (const Relayed& c : kRelayed) {
    const std::string whole = iconv_whole(c.gbk);
    if (!whole.empty()) {
      EXPECT_EQ(c.terminal, whole) << c.name;
    }
  }
  EXPECT_FALSE(iconv_whole(kRelayed[0].gbk).empty()) << "iconv has no GBK";
}

// Longer than the relay's own buffer, cut inside a character at its edge.
TEST(Relay, KeepsACharacterWholeAcrossItsBuffer) {
  std::string gbk;
  for (int i = 0; i < 1500; ++i) gbk += "\xC8\xFD";
  const std::string whole = iconv_whole(gbk);
  for (std::size_t cut :
       {std::size_t{1}, std::size_t{1023}, std::size_t{1025}, std::size_t{2999}}) {
    EXPECT_EQ(relayed({gbk.substr(0, cut), gbk.substr(cut)}), whole) << "cut at " << cut;
  }
}

}  // namespace
