// Console layer for Windows.
//
// Output: to pipes and files the GBK bytes go out as they are, in text mode.
// On a console, whatever its code page, the texts are shown as Chinese: while
// the dialogue runs, standard output writes into a pipe of our own, and each
// flush hands what it holds to the console as UTF-16 with WriteConsoleW.
//
// Pause: the command interpreter's own "pause" command, run from the system
// folder by its full path, so that neither COMSPEC nor a cmd.exe in the
// current folder or on PATH decides what runs, and without the user's AutoRun
// commands (/d).

#include "console_win32.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>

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
    show_on_console(console, bytes, got, kGbk);
  }
}

// cmd.exe /d /c pause, on the program's own console and standard handles; the
// run goes on whether or not it could be started.
void run_pause_command() {
  wchar_t interpreter[MAX_PATH];
  const wchar_t kName[] = L"\\cmd.exe";
  const UINT length = GetSystemDirectoryW(interpreter, MAX_PATH);
  if (length == 0 || length + sizeof kName / sizeof kName[0] > MAX_PATH) return;
  std::wcscpy(interpreter + length, kName);
  wchar_t command_line[] = L"cmd.exe /d /c pause";

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(interpreter, command_line, nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &child)) {
    return;
  }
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
  if (!is_console(GetStdHandle(STD_OUTPUT_HANDLE))) return;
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
  // The command interpreter writes its message to the console itself
  // (_dup2 also sets the process's standard output handle back).
  if (console != INVALID_HANDLE_VALUE) _dup2(console_fd, _fileno(stdout));
  run_pause_command();
}
