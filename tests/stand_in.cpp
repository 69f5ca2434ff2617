// Stands in for a command interpreter: it leaves a file beside itself (its
// own path with ".ran" added) that holds the command line it was given, in
// UTF-8, and says that it ran.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "windows_text.h"

int main() {
  wchar_t path[MAX_PATH + 8];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length > 0 && length < MAX_PATH) {
    std::wcscpy(path + length, L".ran");
    if (FILE* marker = _wfopen(path, L"wb")) {
      const std::string line = utf8(GetCommandLineW());
      std::fwrite(line.data(), 1, line.size(), marker);
      std::fclose(marker);
    }
  }
  std::printf("stand-in ran\n");
  return 0;
}
