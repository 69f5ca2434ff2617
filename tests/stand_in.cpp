// Stands in for a command interpreter: it leaves a file beside itself (its
// own path with ".ran" added) that holds the command line it was given, in
// UTF-8, and others (".output", ".input" added) that say what its standard
// output and input are: "console", or "not a console" (a pipe, a file, NUL).
// Each further run adds a line to each. Then it says that it ran, in UTF-16
// where its command line asks for it (/u), as cmd.exe writes then.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <utility>

#include "windows_text.h"

namespace {

void leave(const wchar_t* path, size_t length, const wchar_t* ending, const std::string& text) {
  std::wstring name(path, length);
  name += ending;
  if (FILE* file = _wfopen(name.c_str(), L"ab")) {
    std::fseek(file, 0, SEEK_END);
    if (std::ftell(file) > 0) std::fputc('\n', file);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
}

}  // namespace

int main() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length > 0 && length < MAX_PATH) {
    leave(path, length, L".ran", utf8(GetCommandLineW()));
    for (const auto& [handle, ending] :
         {std::pair{STD_OUTPUT_HANDLE, L".output"}, std::pair{STD_INPUT_HANDLE, L".input"}}) {
      DWORD mode = 0;
      const bool console = GetConsoleMode(GetStdHandle(handle), &mode) != 0;
      leave(path, length, ending, console ? "console" : "not a console");
    }
  }
  if (std::wcsstr(GetCommandLineW(), L" /u ") != nullptr) {
    const wchar_t words[] = L"stand-in ran\r\n";
    DWORD done = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), words, sizeof words - sizeof words[0], &done,
              nullptr);
  } else {
    std::printf("stand-in ran\n");
  }
  return 0;
}
