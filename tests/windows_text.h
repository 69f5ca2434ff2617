// Text between the tests' UTF-8 strings and the UTF-16 that Windows' own
// functions take: a path such as "Z:\tmp\中文 目录\sort3.exe" reaches Windows
// unchanged whatever the ANSI code page is.
#pragma once

#include <windows.h>

#include <string>

// Text in the code page given (UTF-8 unless told) as UTF-16.
inline std::wstring wide(const std::string& text, UINT code_page = CP_UTF8) {
  const int size = static_cast<int>(text.size());
  std::wstring result(
      static_cast<size_t>(MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0)), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), size, result.data(),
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

// GBK text (code page 936), such as the program's, in UTF-8.
inline std::string from_gbk(const std::string& gbk) {
  return utf8(wide(gbk, 936));
}
