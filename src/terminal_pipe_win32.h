// The terminals of MSYS2, Git Bash and Cygwin (mintty) on Windows. They give
// a program they start no console: its standard output and error are a named
// pipe such as \msys-1888ae32e00d56aa-pty0-to-master (Cygwin:
// \cygwin-e022582115c10879-pty3-to-master), its input one ending in
// -from-master. The terminal decodes what arrives by its own locale, UTF-8 as
// a rule, and hands keys over a line at a time, when Enter is pressed.
#pragma once

#include <windows.h>

// Whether h is the pipe from the program to such a terminal (`to_terminal`)
// or from the terminal to the program.
bool is_terminal_pipe(HANDLE h, bool to_terminal);

// Whether the terminal reads UTF-8, as its shell's locale says: the first of
// LC_ALL, LC_CTYPE and LANG that is set names UTF-8 as its codeset. With none
// of them set these terminals read UTF-8.
bool terminal_reads_utf8();

// Writes text in code page `code_page` to h as UTF-8; where it cannot be
// converted the bytes themselves go out.
void write_as_utf8(HANDLE to, const char* bytes, DWORD size, UINT code_page);

// Reads UTF-16 text from `from` until it ends, writing it to `to` as UTF-8
// as it comes.
void pass_on_utf16_as_utf8(HANDLE from, HANDLE to);

// Reads and drops what is waiting in the pipe up to the end of the line, so
// that nothing of the line that answered the pause is left for the shell.
// Waits for nothing.
void drop_rest_of_line(HANDLE from_terminal);
