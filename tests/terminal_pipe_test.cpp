// sort3.exe in the terminals of MSYS2, Git Bash and Cygwin. The test plays
// the terminal: it makes the pair of named pipes such a terminal gives a
// native program (…-pty0-to-master for its output, …-from-master for its
// input), starts sort3.exe on them with the shell's locale variables, types
// the numbers, waits for the result and the pause message, then types a line
// as these terminals send it, on Enter. It reads what arrived and how many
// bytes of that line were left in the input for the shell.
//
// Wine's command interpreter must print its pause message in Chinese: the
// suite runs this test with LC_ALL=zh_CN.UTF-8 (and a LOCPATH that has that
// locale), in a Wine prefix of its own whose system32\cmd.exe is the
// stand-in, which runs only where WINEDLLOVERRIDES asks for it.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "case_name.h"
#include "dialogue_cases.h"
#include "run_program.h"
#include "run_program_win32.h"
#include "windows_text.h"

// What the pipes of one case are called: \\.\pipe\<prefix>-pty<N>-to-master.
struct PipeFamily {
  const char* name;
  const char* prefix;
  bool is_terminal;  // the names are those of an MSYS2 or Cygwin terminal
};

const PipeFamily kMsys{"msys", "msys-1888ae32e00d56aa", true};
const PipeFamily kCygwin{"cygwin", "cygwin-e022582115c10879", true};
const PipeFamily kOther{"other_pipe", "sort3-test-1888ae32e00d56aa", false};

struct TerminalCase {
  std::string name;
  PipeFamily pipes;
  std::vector<std::string> locale;  // LC_ALL, LC_CTYPE, LANG as the shell sets them
  bool utf8;                        // the texts must arrive as UTF-8
};

struct CommandLineCase {
  const char* name;
  PipeFamily pipes;
  std::vector<std::string> locale;
  const char* command_line;  // what the interpreter must be started with
};

namespace {

const std::vector<std::string> kLocaleVariables = {"LC_ALL", "LC_CTYPE", "LANG"};

// The start of the command interpreter's pause message, without its ". . .".
const std::string kPauseGbk = expected::kPause.substr(0, expected::kPause.find(". . ."));
const std::string kPauseUtf8 = from_gbk(kPauseGbk);

const std::string kUtf8Dialogue = from_gbk(expected::with_crlf(expected::dialogue("1  2  3")));

enum class Read { done, ended, timed_out };

// Reads what `from` holds into `text` until `done` says so, the pipe ends (the
// program and the interpreter have closed it) or 10 s have passed.
template <typename Done>
Read read_until(HANDLE from, std::string& text, Done done) {
  const ULONGLONG deadline = GetTickCount64() + 10000;
  while (!done(text)) {
    DWORD waiting = 0;
    if (!PeekNamedPipe(from, nullptr, 0, nullptr, &waiting, nullptr)) return Read::ended;
    if (waiting == 0) {
      if (GetTickCount64() > deadline) return Read::timed_out;
      Sleep(10);
      continue;
    }
    char bytes[4096];
    DWORD got = 0;
    if (!ReadFile(from, bytes, sizeof bytes, &got, nullptr)) return Read::ended;
    text.append(bytes, got);
  }
  return Read::done;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

struct Session {
  bool started = false;
  bool paused = false;  // the pause message arrived before the line was typed
  bool ended = false;   // the output pipe was closed by the program and the interpreter
  DWORD status = 1;
  std::string out;
  DWORD left = 0;  // bytes left in the input
};

// Runs sort3.exe on a new pair of pipes of the family, with the locale
// variables given (and no others), types the numbers, and, when `line` is not
// null, types it once the pause message has arrived.
Session run_on_pipes(const PipeFamily& family, const std::vector<std::string>& locale,
                     const char* line) {
  static DWORD pty = 0;
  const std::wstring base = L"\\\\.\\pipe\\" + wide(family.prefix) + L"-pty" +
                            std::to_wstring(GetCurrentProcessId() % 1000 * 100 + pty++);
  const std::wstring to_master = base + L"-to-master";
  const std::wstring from_master = base + L"-from-master";
  Session session;
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const DWORD kind = PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT;
  HANDLE output = CreateNamedPipeW(to_master.c_str(), PIPE_ACCESS_INBOUND, kind, 1, 1 << 16,
                                   1 << 16, 0, nullptr);
  HANDLE input = CreateNamedPipeW(from_master.c_str(), PIPE_ACCESS_OUTBOUND, kind, 1, 1 << 16,
                                  1 << 16, 0, nullptr);
  HANDLE program_output =
      CreateFileW(to_master.c_str(), GENERIC_WRITE, 0, &inherited, OPEN_EXISTING, 0, nullptr);
  HANDLE program_input =
      CreateFileW(from_master.c_str(), GENERIC_READ, 0, &inherited, OPEN_EXISTING, 0, nullptr);
  if (output == INVALID_HANDLE_VALUE || input == INVALID_HANDLE_VALUE ||
      program_output == INVALID_HANDLE_VALUE || program_input == INVALID_HANDLE_VALUE) {
    return session;
  }

  PROCESS_INFORMATION child{};
  session.started = start_program(program_input, program_output, program_output, {},
                                  environment_block(locale, kLocaleVariables), "", child);
  CloseHandle(program_output);
  if (session.started) {
    DWORD sent = 0;
    WriteFile(input, "3 1 2\n", 6, &sent, nullptr);
    if (line != nullptr) {
      session.paused = read_until(output, session.out, [](const std::string& text) {
                         return contains(text, kPauseUtf8) || contains(text, kPauseGbk);
                       }) == Read::done;
      Sleep(200);  // the interpreter is at its read
      WriteFile(input, line, static_cast<DWORD>(std::strlen(line)), &sent, nullptr);
    }
    session.ended =
        read_until(output, session.out, [](const std::string&) { return false; }) == Read::ended;
    WaitForSingleObject(child.hProcess, 20000);
    GetExitCodeProcess(child.hProcess, &session.status);
    PeekNamedPipe(program_input, nullptr, 0, nullptr, &session.left, nullptr);
    TerminateProcess(child.hProcess, 1);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
  }
  CloseHandle(program_input);
  CloseHandle(input);
  CloseHandle(output);
  return session;
}

class InTerminal : public testing::TestWithParam<TerminalCase> {};

TEST_P(InTerminal, ShowsTheDialogueAndLeavesNothingForTheShell) {
  const TerminalCase& c = GetParam();
  const Session s = run_on_pipes(c.pipes, c.locale, "abc\n");
  ASSERT_TRUE(s.started);
  EXPECT_TRUE(s.paused) << "no pause message before the key:\n" << s.out;
  EXPECT_TRUE(s.ended) << "the program or the interpreter still holds the output";
  EXPECT_EQ(s.status, 0U);

  const std::string dialogue = c.utf8 ? kUtf8Dialogue : as_written(expected::dialogue("1  2  3"));
  ASSERT_GE(s.out.size(), dialogue.size()) << s.out;
  EXPECT_EQ(s.out.substr(0, dialogue.size()), dialogue);
  const std::string pause = s.out.substr(dialogue.size());
  if (c.utf8) {
    EXPECT_TRUE(contains(pause, kPauseUtf8)) << "the pause message is not UTF-8: " << pause;
  } else {
    EXPECT_FALSE(contains(pause, kPauseUtf8)) << "converted for a terminal that reads GBK";
  }

  // A terminal's line is read to its end; any other pipe gives the pause
  // one byte and keeps the rest.
  EXPECT_EQ(s.left, c.pipes.is_terminal ? 0U : 3U);
}

// The shell's locale variables, and whether a terminal that reads by them
// reads UTF-8. A pipe of any other name gets the GBK bytes whatever they say;
// two of the rows show that.
struct LocaleRow {
  const char* name;
  std::vector<std::string> locale;
  bool utf8;
  bool also_other_pipe;
};

const std::vector<LocaleRow> kLocaleRows = {
    {"zh_cn_utf8", {"LANG=zh_CN.UTF-8"}, true, true},
    {"en_us_utf8", {"LANG=en_US.UTF-8"}, true, false},
    {"nothing_set", {}, true, true},
    {"zh_cn_gbk", {"LANG=zh_CN.GBK"}, false, false},
    {"lc_all_gb18030_over_utf8", {"LC_ALL=zh_CN.GB18030", "LANG=zh_CN.UTF-8"}, false, false},
    {"lc_ctype_utf8_over_gbk", {"LC_CTYPE=C.UTF-8", "LANG=zh_CN.GBK"}, true, false},
    // An empty variable counts as unset; LC_ALL comes before LC_CTYPE.
    {"lc_all_empty_over_gbk", {"LC_ALL=", "LANG=zh_CN.GBK"}, false, false},
    {"lc_all_empty_over_utf8", {"LC_ALL=", "LANG=zh_CN.UTF-8"}, true, false},
    {"lc_all_utf8_over_lc_ctype_gbk", {"LC_ALL=C.UTF-8", "LC_CTYPE=zh_CN.GBK"}, true, false},
    {"lc_all_gbk_over_lc_ctype_utf8", {"LC_ALL=zh_CN.GBK", "LC_CTYPE=C.UTF-8"}, false, false},
};

std::vector<TerminalCase> terminal_cases() {
  std::vector<TerminalCase> cases;
  for (const PipeFamily& family : {kMsys, kCygwin, kOther}) {
    for (const LocaleRow& row : kLocaleRows) {
      if (!family.is_terminal && !row.also_other_pipe) continue;
      cases.push_back({std::string(family.name) + "_" + row.name, family, row.locale,
                       family.is_terminal && row.utf8});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Locales, InTerminal, testing::ValuesIn(terminal_cases()), CaseName());

// Two lines typed at the pause, as when Enter is pressed twice: the first
// ends the pause and is read to its end; the second is the shell's.
TEST(AtThePause, SecondLineTypedIsLeftForTheShell) {
  for (const PipeFamily& family : {kMsys, kCygwin}) {
    SCOPED_TRACE(family.name);
    const Session s = run_on_pipes(family, {"LANG=zh_CN.UTF-8"}, "abc\ndef\n");
    ASSERT_TRUE(s.started);
    EXPECT_TRUE(s.paused) << s.out;
    EXPECT_EQ(s.status, 0U);
    EXPECT_EQ(s.left, 4U) << "not just \"def\\n\" left for the shell";
  }
}

// The command line the interpreter is started with, as the stand-in in the
// system folder records it. Run with WINEDLLOVERRIDES=cmd.exe=n, so that Wine
// starts the file there rather than its own interpreter.
class PauseCommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(PauseCommandLine, IsTheSystemInterpretersPauseWithoutAutoRun) {
  const CommandLineCase& c = GetParam();
  wchar_t system[MAX_PATH];
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  ASSERT_GT(length, 0U);
  const std::wstring record = std::wstring(system, length) + L"\\cmd.exe.ran";
  DeleteFileW(record.c_str());

  const Session s = run_on_pipes(c.pipes, c.locale, nullptr);
  ASSERT_TRUE(s.started);
  EXPECT_EQ(s.status, 0U);

  HANDLE file = CreateFileW(record.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << "the stand-in at system32\\cmd.exe did not run";
  const std::string recorded = read_all(file);
  CloseHandle(file);
  DeleteFileW(record.c_str());
  EXPECT_EQ(recorded, c.command_line);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, PauseCommandLine,
    testing::Values(
        CommandLineCase{"plain_pipe", kOther, {"LANG=zh_CN.UTF-8"}, "cmd.exe /d /c pause"},
        CommandLineCase{"utf8_terminal", kMsys, {"LANG=zh_CN.UTF-8"}, "cmd.exe /d /u /c pause"},
        CommandLineCase{"gbk_terminal", kCygwin, {"LANG=zh_CN.GBK"}, "cmd.exe /d /c pause"}),
    CaseName());

}  // namespace
