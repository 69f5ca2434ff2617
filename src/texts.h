// The program's texts, Simplified Chinese in GBK (code page 936), byte for
// byte: the program writes them from here, and the tests take them from here.
// (Each is one line, so that a script can read it: tests/console_under_wine.sh.)
#pragma once

// clang-format off
// 三数值排序函数 (three-value sorting function)
#define TITLE_LINE "\xC8\xFD\xCA\xFD\xD6\xB5\xC5\xC5\xD0\xF2\xBA\xAF\xCA\xFD\n"
// 分别输入a,b,c三数值 (enter the three values a, b, c one after another)
#define PROMPT_LINE "\xB7\xD6\xB1\xF0\xCA\xE4\xC8\xEB" "a,b,c" "\xC8\xFD\xCA\xFD\xD6\xB5\n"
// 三数值从小到大排列为: (the three values from small to large are:)
#define RESULT_HEADING "\xC8\xFD\xCA\xFD\xD6\xB5\xB4\xD3\xD0\xA1\xB5\xBD\xB4\xF3\xC5\xC5\xC1\xD0\xCE\xAA:\n"
// 请按任意键继续. . . (press any key to continue . . .): the pause message, as
// Windows' command interpreter writes it; the POSIX layer writes it itself.
#define PAUSE_TEXT "\xC7\xEB\xB0\xB4\xC8\xCE\xD2\xE2\xBC\xFC\xBC\xCC\xD0\xF8. . ."
// clang-format on
