// Console layer for Windows.
//
// Output: to pipes and files the GBK bytes go out as they are, in text mode.
// On a console, whatever its code page, the texts are shown as Chinese: while
// the dialogue runs, standard output writes into a pipe of our own, and each
// flush hands what it holds to the console as UTF-16 with WriteConsoleW.
//
// Pause: the command interpreter's own "pause" command.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "console.h"

namespace {

constexpr UINT kGbk = 936;

HANDLE console = INVALID_HANDLE_VALUE;  // the console, while output is captured
HANDLE captured = nullptr;              // what standard output wrote meanwhile
int console_fd = -1;                    // the console as a C file descriptor

// Writes what the pipe holds to the console. The dialogue's output is a few
// hundred bytes, well within one read, so no character is ever split.
void show_captured() {
  DWORD available = 0;
  while (PeekNamedPipe(captured, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
    char bytes[4096];
    DWORD got = 0;
    if (!ReadFile(captured, bytes, available < sizeof bytes ? available : sizeof bytes, &got,
                  nullptr) ||
        got == 0) {
      return;
    }
    wchar_t text[4096];
    const int length = MultiByteToWideChar(kGbk, 0, bytes, static_cast<int>(got), text, 4096);
    DWORD shown = 0;
    WriteConsoleW(console, text, static_cast<DWORD>(length), &shown, nullptr);
  }
}

}  // namespace

void console_open() {
  DWORD mode = 0;
  if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) return;
  HANDLE pipe_in = nullptr;
  if (!CreatePipe(&captured, &pipe_in, nullptr, 1 << 16)) return;
  const int pipe_fd = _open_osfhandle(reinterpret_cast<intptr_t>(pipe_in), _O_WRONLY | _O_TEXT);
  console_fd = _dup(_fileno(stdout));
  if (pipe_fd < 0 || console_fd < 0 || _dup2(pipe_fd, _fileno(stdout)) != 0) return;
  _close(pipe_fd);
  console = reinterpret_cast<HANDLE>(_get_osfhandle(console_fd));
}

void console_flush() {
  std::fflush(stdout);
  if (console != INVALID_HANDLE_VALUE) show_captured();
}

void console_pause() {
  console_flush();
  // The command interpreter writes its message to the console itself.
  if (console != INVALID_HANDLE_VALUE) _dup2(console_fd, _fileno(stdout));
  std::system("pause");
}
