// What counts as a console, and how text reaches one when it cannot be
// converted. A pipe stands in for the console: it takes bytes but no UTF-16.

#include "console_win32.h"

#include <gtest/gtest.h>

#include <string>

#include "case_name.h"
#include "dialogue_cases.h"

// Sends text through show_on_console into a pipe and compares what comes out, then checks which
// handles is_console turns down. Writing and reading share one thread, so the pipe must hold the
// whole text before the first read.
struct FallbackCase {
  const char* name;
  UINT code_page;
};

namespace {

std::string shown_through_pipe(const std::string& bytes, UINT code_page) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  // Nothing reads until the write returns, so a text larger than this 64 KiB buffer could block it
  // for good.
  if (!CreatePipe(&read_end, &write_end, nullptr, 1 << 16)) return "no pipe";
  show_on_console(write_end, bytes.data(), static_cast<DWORD>(bytes.size()), code_page);
  // Once the only write handle is closed, ReadFile fails when the pipe is drained and the loop
  // ends; left open, it would wait forever.
  CloseHandle(write_end);
  std::string got;
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(read_end, buf, sizeof buf, &n, nullptr) && n > 0) got.append(buf, n);
  CloseHandle(read_end);
  return got;
}

class ConsoleFallback : public testing::TestWithParam<FallbackCase> {};

TEST_P(ConsoleFallback, BytesGoOutUnchanged) {
  const std::string text = expected::dialogue("1  2  3");
  EXPECT_EQ(shown_through_pipe(text, GetParam().code_page), text);
}

// 936 is the texts' own code page, so there the conversion can succeed and the UTF-16 write is
// what fails.
INSTANTIATE_TEST_SUITE_P(Failures, ConsoleFallback,
                         testing::Values(FallbackCase{"code_page_does_not_exist", 54321},
                                         FallbackCase{"console_takes_no_utf16", 936}),
                         CaseName());

TEST(IsConsole, NotForNulPipesOrFiles) {
  // NUL is a character device, as a console is, so GetFileType alone cannot tell them apart.
  HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(is_console(nul));
  CloseHandle(nul);

  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  EXPECT_FALSE(is_console(write_end));
  CloseHandle(read_end);
  CloseHandle(write_end);

  wchar_t temp[MAX_PATH];
  wchar_t file_name[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // Given 0, this creates the file too; CREATE_ALWAYS then replaces it, and closing the handle
  // deletes it.
  GetTempFileNameW(temp, L"s3", 0, file_name);
  HANDLE file = CreateFileW(file_name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(is_console(file));
  CloseHandle(file);
}

}  // namespace
