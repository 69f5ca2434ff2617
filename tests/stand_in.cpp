// Stands in for a command interpreter that must never run: it leaves a file
// beside itself (its own path with ".ran" added) and says that it ran.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main() {
  char path[MAX_PATH + 8];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length > 0 && length < MAX_PATH) {
    std::strcpy(path + length, ".ran");
    if (FILE* marker = std::fopen(path, "w")) std::fclose(marker);
  }
  std::printf("stand-in ran\n");
  return 0;
}
