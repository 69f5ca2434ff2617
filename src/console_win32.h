// The pieces of the Windows console layer that its tests call directly.
#pragma once

#include <windows.h>

// Whether h is a console: a character device that takes WriteConsoleW. A
// console handle opened for writing only (`> CON`) counts, though
// GetConsoleMode refuses it; NUL and serial ports do not.
bool is_console(HANDLE h);

// Shows text in code page `code_page` on a console, as UTF-16, so that it
// reads correctly whatever code page the console uses. Where the text cannot
// be converted (a Windows without that code page) or the console takes no
// UTF-16, the bytes themselves go out, as a console on that code page would
// get them: nothing is lost.
void show_on_console(HANDLE to, const char* bytes, DWORD size, UINT code_page);
