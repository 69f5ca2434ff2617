// Console layer for Windows.
//
// Output: to pipes and files the GBK bytes go out as they are, in text mode.
// On a console, whatever its code page, the texts are shown as Chinese: while
// the dialogue runs, standard output writes into a pipe of our own, and each
// flush hands what it holds to the console as UTF-16 with WriteConsoleW. The
// terminal of MSYS2, Git Bash or Cygwin, when it reads UTF-8, is handed the
// texts the same way, as UTF-8 (terminal_pipe_win32.cpp).
//
// Pause: the command interpreter's own "pause" command, run from the system
// folder by its full path, so that neither COMSPEC nor a cmd.exe in the
// current folder or on PATH decides what runs, and without the user's AutoRun
// commands (/d). On a console, what was typed before it (a second Enter, a
// fourth line pasted) is first emptied from the console's input buffer, so
// that the pause waits for a key pressed once the result is on the screen.
// For a UTF-8 terminal it writes UTF-16 (/u) into a pipe of ours, passed on
// as UTF-8 while it waits; as such a terminal sends a whole line when Enter
// is pressed, the rest of that line is dropped afterwards.

#include "console_win32.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>

#include "console.h"
#include "terminal_pipe_win32.h"

namespace {

constexpr UINT kGbk = 936;

// Where the captured output is shown.
enum class Screen { none, console, utf8_terminal };
Screen screen = Screen::none;

HANDLE shown_on = INVALID_HANDLE_VALUE;  // the console or terminal, while output is captured
HANDLE captured = nullptr;               // what standard output wrote meanwhile
int shown_on_fd = -1;                    // the console or terminal as a C file descriptor

// Writes what the pipe holds to the console or terminal. The dialogue's output is a few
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
    if (screen == Screen::console) {
      show_on_console(shown_on, bytes, got, kGbk);
    } else {
      write_as_utf8(shown_on, bytes, got, kGbk);
    }
  }
}

// cmd.exe /d /c pause, on the program's own console and standard handles; the
// run goes on whether or not it could be started. With `utf8_terminal`,
// cmd.exe /d /u /c pause, its output passed on to the terminal as UTF-8.
void run_pause_command(bool utf8_terminal) {
  wchar_t interpreter[MAX_PATH];
  const wchar_t kName[] = L"\\cmd.exe";
  const UINT length = GetSystemDirectoryW(interpreter, MAX_PATH);
  if (length == 0 || length + sizeof kName / sizeof kName[0] > MAX_PATH) return;
  std::wcscpy(interpreter + length, kName);
  wchar_t plain[] = L"cmd.exe /d /c pause";
  wchar_t in_utf16[] = L"cmd.exe /d /u /c pause";

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  HANDLE message = nullptr;  // what the interpreter writes, for the terminal
  HANDLE message_in = nullptr;
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  if (utf8_terminal && CreatePipe(&message, &message_in, &inherited, 0)) {
    SetHandleInformation(message, HANDLE_FLAG_INHERIT, 0);
    startup.hStdOutput = message_in;
  }
  PROCESS_INFORMATION child{};
  const bool started = CreateProcessW(interpreter, message != nullptr ? in_utf16 : plain, nullptr,
                                      nullptr, TRUE, 0, nullptr, nullptr, &startup, &child);
  if (message != nullptr) {
    CloseHandle(message_in);
    if (started) pass_on_utf16_as_utf8(message, GetStdHandle(STD_OUTPUT_HANDLE));
    CloseHandle(message);
  }
  if (!started) return;
  WaitForSingleObject(child.hProcess, INFINITE);
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);
}

}  // namespace

bool is_console(HANDLE h) {
  if (GetFileType(h) != FILE_TYPE_CHAR) return false;
  DWORD mode = 0;
  DWORD written = 0;
  return GetConsoleMode(h, &mode) || WriteConsoleW(h, L"", 0, &written, nullptr);
}

void show_on_console(HANDLE to, const char* bytes, DWORD size, UINT code_page) {
  wchar_t text[4096];
  const int length = MultiByteToWideChar(code_page, 0, bytes, static_cast<int>(size), text, 4096);
  DWORD done = 0;
  if (length > 0 && WriteConsoleW(to, text, static_cast<DWORD>(length), &done, nullptr)) return;
  WriteFile(to, bytes, size, &done, nullptr);
}

void console_open() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  Screen kind = Screen::none;
  if (is_console(out)) {
    kind = Screen::console;
  } else if (is_terminal_pipe(out, true) && terminal_reads_utf8()) {
    kind = Screen::utf8_terminal;
  }
  if (kind == Screen::none) return;
  HANDLE pipe_in = nullptr;
  if (!CreatePipe(&captured, &pipe_in, nullptr, 1 << 16)) return;
  const int pipe_fd = _open_osfhandle(reinterpret_cast<intptr_t>(pipe_in), _O_WRONLY | _O_TEXT);
  shown_on_fd = _dup(_fileno(stdout));
  if (pipe_fd < 0 || shown_on_fd < 0 || _dup2(pipe_fd, _fileno(stdout)) != 0) return;
  _close(pipe_fd);
  // NOLINTNEXTLINE(performance-no-int-to-ptr): _get_osfhandle answers a HANDLE as an intptr_t
  shown_on = reinterpret_cast<HANDLE>(_get_osfhandle(shown_on_fd));
  screen = kind;
}

void console_flush() {
  std::fflush(stdout);
  if (screen != Screen::none) show_captured();
}

void console_pause() {
  console_flush();
  // The command interpreter writes its message to the console itself
  // (_dup2 also sets the process's standard output handle back).
  const bool utf8_terminal = screen == Screen::utf8_terminal;
  if (screen != Screen::none) _dup2(shown_on_fd, _fileno(stdout));
  // Keys typed ahead wait in a console's input buffer; redirected input is
  // the interpreter's to read, as it is.
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(in, &mode)) FlushConsoleInputBuffer(in);
  run_pause_command(utf8_terminal);
  if (is_terminal_pipe(in, false)) drop_rest_of_line(in);
}
