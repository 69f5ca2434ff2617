// The terminals of MSYS2, Git Bash and Cygwin: how sort3.exe recognises their
// pipes and writes UTF-8 to them.

#include "terminal_pipe_win32.h"

#include <cstring>
#include <cwchar>

#include "locale_name.h"

namespace {

bool ends_with(const wchar_t* text, size_t length, const wchar_t* end) {
  const size_t end_length = std::wcslen(end);
  return length >= end_length && std::wcsncmp(text + length - end_length, end, end_length) == 0;
}

bool starts_with(const wchar_t* text, size_t length, const wchar_t* start) {
  const size_t start_length = std::wcslen(start);
  return length >= start_length && std::wcsncmp(text, start, start_length) == 0;
}

// The name of the pipe h within the pipe file system ("\msys-…"). The function
// that tells it is looked up at run time: the program imports nothing that
// every Windows does not have, and where it is missing a pipe is a pipe.
bool pipe_name(HANDLE h, wchar_t* name, size_t capacity, size_t& length) {
  using Query = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);
  const auto query = reinterpret_cast<Query>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetFileInformationByHandleEx")));
  if (query == nullptr) return false;
  struct {
    FILE_NAME_INFO info;
    wchar_t more[MAX_PATH];
  } answer{};
  if (!query(h, FileNameInfo, &answer, sizeof answer)) return false;
  length = answer.info.FileNameLength / sizeof(wchar_t);
  if (length >= capacity) return false;
  std::wmemcpy(name, answer.info.FileName, length);
  name[length] = L'\0';
  return true;
}

// Writes UTF-16 text to `to` as UTF-8; false, having written nothing, where
// it could not be converted.
bool write_utf16_as_utf8(HANDLE to, const wchar_t* text, int length) {
  char converted[3 * 4096];
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text, length, converted, sizeof converted, nullptr, nullptr);
  if (size <= 0) return false;
  DWORD done = 0;
  WriteFile(to, converted, static_cast<DWORD>(size), &done, nullptr);
  return true;
}

}  // namespace

bool is_terminal_pipe(HANDLE h, bool to_terminal) {
  if (GetFileType(h) != FILE_TYPE_PIPE) return false;
  wchar_t name[MAX_PATH];
  size_t length = 0;
  if (!pipe_name(h, name, MAX_PATH, length)) return false;
  return (starts_with(name, length, L"\\msys-") || starts_with(name, length, L"\\cygwin-")) &&
         std::wcsstr(name, L"-pty") != nullptr &&
         ends_with(name, length, to_terminal ? L"-to-master" : L"-from-master");
}

bool terminal_reads_utf8() {
  const char* name = ctype_locale_name();
  return name == nullptr || names_utf8(name);
}

void write_as_utf8(HANDLE to, const char* bytes, DWORD size, UINT code_page) {
  wchar_t text[4096];
  const int length = MultiByteToWideChar(code_page, 0, bytes, static_cast<int>(size), text, 4096);
  DWORD done = 0;
  if (length <= 0 || !write_utf16_as_utf8(to, text, length)) {
    WriteFile(to, bytes, size, &done, nullptr);
  }
}

void pass_on_utf16_as_utf8(HANDLE from, HANDLE to) {
  // A read may end inside a character: an odd byte, or the first half of a
  // surrogate pair, waits for the next read.
  char bytes[4096];
  DWORD kept = 0;
  DWORD got = 0;
  while (ReadFile(from, bytes + kept, sizeof bytes - kept, &got, nullptr) && got > 0) {
    const DWORD total = kept + got;
    DWORD units = total / 2;
    wchar_t text[sizeof bytes / 2];
    std::memcpy(text, bytes, units * 2);
    if (units > 0 && text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF) --units;
    write_utf16_as_utf8(to, text, static_cast<int>(units));
    kept = total - units * 2;
    std::memmove(bytes, bytes + units * 2, kept);
  }
}

void drop_rest_of_line(HANDLE from_terminal) {
  DWORD waiting = 0;
  while (PeekNamedPipe(from_terminal, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0) {
    char next = 0;
    DWORD got = 0;
    if (!ReadFile(from_terminal, &next, 1, &got, nullptr) || got == 0 || next == '\n') return;
  }
}
