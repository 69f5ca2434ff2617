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
// commands (/d). On a console, what was typed before its message showed (a
// second Enter, a fourth line pasted) is emptied from the console's input
// buffer, so that the pause waits for a key pressed once the result and the
// message are on the screen (pause_on_console).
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

// The interpreter's output, captured: UTF-16 text, as much as a pause writes.
struct Captured {
  wchar_t text[1024];
  DWORD length = 0;
};

// Reads UTF-16 text from `from` until it ends.
void capture_utf16(HANDLE from, Captured& into) {
  char* bytes = reinterpret_cast<char*>(into.text);
  DWORD size = 0;
  DWORD got = 0;
  while (size < sizeof into.text &&
         ReadFile(from, bytes + size, sizeof into.text - size, &got, nullptr) && got > 0) {
    size += got;
  }
  into.length = size / sizeof(wchar_t);
}

// What the interpreter's output is given to.
enum class Output { inherited, to_terminal, collected, discarded };

// The pause, and the pause writing UTF-16 (for a pipe of ours).
constexpr wchar_t kPause[] = L"cmd.exe /d /c pause";
constexpr wchar_t kPauseInUtf16[] = L"cmd.exe /d /u /c pause";

// Runs the system's own cmd.exe with `command_line`, on the program's own
// console and standard handles but for those given, and waits until it has
// ended; false where it could not be started. Its output, where it is not
// inherited, goes to a pipe of ours: passed on to a UTF-8 terminal as it
// comes, or captured whole; or to NUL.
bool run_interpreter(const wchar_t* command_line, HANDLE input, Output output,
                     Captured* captured_text = nullptr) {
  // CreateProcessW may write into the command line it is given.
  wchar_t line[sizeof kPauseInUtf16 / sizeof kPauseInUtf16[0]];
  if (std::wcslen(command_line) >= sizeof line / sizeof line[0]) return false;
  std::wcscpy(line, command_line);
  wchar_t interpreter[MAX_PATH];
  const wchar_t kName[] = L"\\cmd.exe";
  const UINT length = GetSystemDirectoryW(interpreter, MAX_PATH);
  if (length == 0 || length + sizeof kName / sizeof kName[0] > MAX_PATH) return false;
  std::wcscpy(interpreter + length, kName);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  HANDLE from_child = nullptr;  // our end of the interpreter's output
  HANDLE child_end = nullptr;   // its end, which it inherits
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  if (output == Output::discarded) {
    child_end = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                            OPEN_EXISTING, 0, nullptr);
    if (child_end == INVALID_HANDLE_VALUE) return false;
  } else if (output != Output::inherited) {
    if (!CreatePipe(&from_child, &child_end, &inherited, 0)) return false;
    SetHandleInformation(from_child, HANDLE_FLAG_INHERIT, 0);
  }
  if (child_end != nullptr) startup.hStdOutput = child_end;
  PROCESS_INFORMATION child{};
  const bool started = CreateProcessW(interpreter, line, nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &child);
  if (child_end != nullptr) CloseHandle(child_end);
  if (from_child != nullptr) {
    if (started && output == Output::to_terminal) {
      pass_on_utf16_as_utf8(from_child, GetStdHandle(STD_OUTPUT_HANDLE));
    } else if (started && captured_text != nullptr) {
      capture_utf16(from_child, *captured_text);
    }
    CloseHandle(from_child);
  }
  if (!started) return false;
  WaitForSingleObject(child.hProcess, INFINITE);
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);
  return true;
}

// The pause on a console whose keys the interpreter reads: no key that
// reached the console before the message was shown may end it (a quick
// second Enter after the numbers). The interpreter takes a moment to start
// and show its message, and reads the console as soon as it has; so its
// message is taken first, from a pause answered at once (input NUL), and
// shown on the console; then the keys typed until then are emptied from the
// console's input buffer, and the interpreter's pause runs on the console
// with its message discarded, and waits for a key. The line end that the
// interpreter writes after the key is written last. Should the message not
// be had, the pause runs as it is, after the buffer is emptied.
void pause_on_console(HANDLE in) {
  Captured message;
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                               OPEN_EXISTING, 0, nullptr);
  const bool taken = nothing != INVALID_HANDLE_VALUE &&
                     run_interpreter(kPauseInUtf16, nothing, Output::collected, &message);
  if (nothing != INVALID_HANDLE_VALUE) CloseHandle(nothing);
  DWORD shown = message.length;
  while (shown > 0 && (message.text[shown - 1] == L'\r' || message.text[shown - 1] == L'\n')) {
    --shown;
  }
  if (!taken || shown == 0) {
    FlushConsoleInputBuffer(in);
    run_interpreter(kPause, in, Output::inherited);
    return;
  }
  HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD done = 0;
  WriteConsoleW(console, message.text, shown, &done, nullptr);
  FlushConsoleInputBuffer(in);
  run_interpreter(kPause, in, Output::discarded);
  if (shown < message.length) {
    WriteConsoleW(console, message.text + shown, message.length - shown, &done, nullptr);
  } else {
    WriteConsoleW(console, L"\r\n", 2, &done, nullptr);
  }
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
  const Screen shown_on_screen = screen;
  if (screen != Screen::none) _dup2(shown_on_fd, _fileno(stdout));
  // Keys typed ahead wait in a console's input buffer; redirected input is
  // the interpreter's to read, as it is.
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  const bool console_input = GetConsoleMode(in, &mode) != 0;
  if (console_input && shown_on_screen == Screen::console) {
    pause_on_console(in);
    return;
  }
  if (console_input) FlushConsoleInputBuffer(in);
  if (shown_on_screen != Screen::utf8_terminal ||
      !run_interpreter(kPauseInUtf16, in, Output::to_terminal)) {
    run_interpreter(kPause, in, Output::inherited);
  }
  if (is_terminal_pipe(in, false)) drop_rest_of_line(in);
}
