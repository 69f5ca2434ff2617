// Stands in for a command interpreter that must never run: it leaves a file
// beside itself (its own path with ".ran" added) and says that it ran.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int main() {
  wchar_t path[MAX_PATH + 8];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length > 0 && length < MAX_PATH) {
    std::wcscpy(path + length, L".ran");
    if (FILE* marker = _wfopen(path, L"w")) std::fclose(marker);
  }
  std::printf("stand-in ran\n");
  return 0;
}
