// Stands in for a command interpreter: it leaves a file beside itself (its
// own path with ".ran" added) that holds the command line it was given, in
// UTF-8, and another (".output" added) that says what its standard output
// is: "console", or "not a console" (a pipe, a file). Then it says that it ran.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "windows_text.h"

namespace {

void leave(const wchar_t* path, size_t length, const wchar_t* ending, const std::string& text) {
  std::wstring name(path, length);
  name += ending;
  if (FILE* file = _wfopen(name.c_str(), L"wb")) {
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
    DWORD mode = 0;
    const bool console = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
    leave(path, length, L".output", console ? "console" : "not a console");
  }
  std::printf("stand-in ran\n");
  return 0;
}
