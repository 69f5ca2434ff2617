// Text between the tests' UTF-8 strings and the UTF-16 that Windows' own
// functions take: a path such as "Z:\tmp\中文 目录\sort3.exe" reaches Windows
// unchanged whatever the ANSI code page is.
#pragma once

#include <windows.h>

#include <string>

inline std::wstring wide(const std::string& text) {
  const int size = static_cast<int>(text.size());
  std::wstring result(
      static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, result.data(),
                      static_cast<int>(result.size()));
  return result;
}

inline std::string utf8(const std::wstring& text) {
  const int size = static_cast<int>(text.size());
  std::string result(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr,
                                                             0, nullptr, nullptr)),
                     '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, result.data(), static_cast<int>(result.size()),
                      nullptr, nullptr);
  return result;
}
