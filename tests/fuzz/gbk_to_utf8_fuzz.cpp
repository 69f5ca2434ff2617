// libFuzzer target: the UTF-8 terminal's conversion, its output cut into
// pieces wherever the input says. The first byte says how many cuts (up to
// 7), the next ones where; the rest is the output. In any pieces, the
// terminal must get the output's conversion character by character: each
// GBK character as iconv converts it alone, each byte that begins none passed
// on as it is; and for output that is GBK throughout, iconv's conversion of
// the whole.

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gbk_to_utf8.h"

namespace {

void append(void* to, const char* data, std::size_t size) {
  static_cast<std::string*>(to)->append(data, size);
}

std::string relayed(const std::string& output, const std::vector<std::size_t>& cuts) {
  std::string terminal;
  GbkToUtf8 relay(append, &terminal);
  if (!relay.open()) __builtin_trap();
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    relay.pass(output.data() + from, cut - from);
    from = cut;
  }
  relay.pass(output.data() + from, output.size() - from);
  relay.finish();
  relay.close();
  return terminal;
}

// iconv's conversion of text from GBK to UTF-8, or false where some of it is
// not GBK.
bool converted(iconv_t cd, const std::string& text, std::string& out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string in = text;
  out.assign(text.size() * 4 + 4, '\0');
  char* from = in.data();
  char* to = out.data();
  std::size_t from_left = in.size();
  std::size_t to_left = out.size();
  const bool whole = iconv(cd, &from, &from_left, &to, &to_left) != static_cast<std::size_t>(-1) &&
                     iconv(cd, nullptr, nullptr, &to, &to_left) != static_cast<std::size_t>(-1);
  out.resize(out.size() - to_left);
  return whole && from_left == 0;
}

// What the terminal must get: from each point, the one- or two-byte GBK
// character that starts there converted, or else the byte itself.
std::string expected(iconv_t cd, const std::string& output) {
  std::string terminal;
  std::string character;
  for (std::size_t at = 0; at < output.size();) {
    std::size_t length = 1;
    for (; length <= 2 && at + length <= output.size(); ++length) {
      if (converted(cd, output.substr(at, length), character)) break;
    }
    if (length <= 2 && at + length <= output.size()) {
      terminal += character;
      at += length;
    } else {
      terminal += output[at];
      at += 1;
    }
  }
  return terminal;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t count = data[0] % 8;
  if (size < 1 + count) return 0;
  const std::string output(reinterpret_cast<const char*>(data) + 1 + count, size - 1 - count);
  std::vector<std::size_t> cuts;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t cut = output.empty() ? 0 : data[1 + i] % (output.size() + 1);
    cuts.push_back(cuts.empty() || cut > cuts.back() ? cut : cuts.back());
  }
  static const iconv_t cd = iconv_open("UTF-8", "GBK");
  // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open's failure is (iconv_t)-1
  if (cd == reinterpret_cast<iconv_t>(-1)) __builtin_trap();
  const std::string got = relayed(output, cuts);
  if (got != expected(cd, output)) __builtin_trap();
  std::string whole;
  if (converted(cd, output, whole) && got != whole) __builtin_trap();
  return 0;
}
