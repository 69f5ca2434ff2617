// libFuzzer target: the UTF-8 terminal's conversion, its output cut into
// pieces wherever the input says. The first byte says how many cuts (up to
// 7), the next ones where; the rest is the output. In any pieces, the
// terminal must get what it gets from the output in one piece.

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
  if (relayed(output, cuts) != relayed(output, {})) __builtin_trap();
  return 0;
}
