// Stands in for a command interpreter: it leaves a file beside itself (its
// own path with ".ran" added) that holds the command line it was given, in
// UTF-8, and says that it ran.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int main() {
  wchar_t path[MAX_PATH + 8];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length > 0 && length < MAX_PATH) {
    std::wcscpy(path + length, L".ran");
    if (FILE* marker = _wfopen(path, L"wb")) {
      const wchar_t* line = GetCommandLineW();
      char text[4096];
      const int size =
          WideCharToMultiByte(CP_UTF8, 0, line, -1, text, sizeof text, nullptr, nullptr);
      if (size > 1) std::fwrite(text, 1, static_cast<size_t>(size - 1), marker);
      std::fclose(marker);
    }
  }
  std::printf("stand-in ran\n");
  return 0;
}
