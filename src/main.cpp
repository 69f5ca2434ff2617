// sort3: asks for three whole numbers and writes them in ascending order.
//
// The texts are Simplified Chinese in GBK (code page 936), written as bytes.
// The console layer converts them where the console would not read GBK.

#include <cstdint>
#include <cstdio>

#include "console.h"
#include "ordering.h"

// 三数值排序函数 (three-value sorting function)
#define TITLE_LINE "\xC8\xFD\xCA\xFD\xD6\xB5\xC5\xC5\xD0\xF2\xBA\xAF\xCA\xFD\n"
// 分别输入a,b,c三数值 (enter the three values a, b, c one after another)
#define PROMPT_LINE                  \
  "\xB7\xD6\xB1\xF0\xCA\xE4\xC8\xEB" \
  "a,b,c"                            \
  "\xC8\xFD\xCA\xFD\xD6\xB5\n"
// 三数值从小到大排列为: (the three values from small to large are:)
#define RESULT_HEADING \
  "\xC8\xFD\xCA\xFD\xD6\xB5\xB4\xD3\xD0\xA1\xB5\xBD\xB4\xF3\xC5\xC5\xC1\xD0\xCE\xAA:\n"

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
