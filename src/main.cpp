// sort3: asks for three whole numbers and writes them in ascending order.
//
// The texts are Simplified Chinese in GBK (code page 936), written as bytes
// (texts.h).
// The console layer converts them where the console would not read GBK.

#include <cstdint>
#include <cstdio>

#include "console.h"
#include "ordering.h"
#include "texts.h"

int main(int, char**, char**) {
  console_open();
  // Numbers the read does not fill stay 0.
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::int32_t c = 0;

  std::printf(TITLE_LINE);   // 1. title line
  std::printf(PROMPT_LINE);  // 2. prompt line
  console_flush();           //    (visible before the read waits)
  // 3. One read. Its count is kept, as the C library asks, and never examined.
  [[maybe_unused]] const int filled = std::scanf("%d%d%d", &a, &b, &c);
  order_ascending(a, b, c);              // 4. a <= b <= c
  std::printf(RESULT_HEADING);           // 5. result heading
  std::printf("%d  %d  %d\n", a, b, c);  // 6. result line
  console_pause();                       // 7. pause
  return 0;                              // 8. always 0
}
