/*
 * Runs the program under test on Windows with anonymous pipes as its standard handles and collects
 * what it wrote and its exit code. run_program makes the pipes, has start_program build the
 * command line and create the process, sends the input, then drains both outputs with read_all
 * before waiting. Closing handles in the right order is what lets each side see the end of a
 * stream. The environment block and the quoting are built by hand because CreateProcessW takes
 * each as one flat string.
 */
#include "run_program_win32.h"

#include <windows.h>

#include <cwchar>
#include <string>

#include "dialogue_cases.h"
#include "run_program.h"
#include "windows_text.h"

namespace {

// The program's path as Windows names it: under Wine, a path of the build
// machine's file system is reached through drive Z:.
std::string windows_path(std::string path) {
  // For example, /tmp/a becomes Z:\tmp\a; a path that doesn't begin with a slash only has its
  // slashes turned.
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& ch : path) {
    if (ch == '/') ch = '\\';
  }
  return path;
}

// One argument as the C runtime splits a command line back into arguments:
// in quotes, a quote inside escaped by a backslash, and backslashes doubled
// where a quote follows them.
std::wstring quoted(const std::wstring& arg) {
  std::wstring result = L"\"";
  size_t backslashes = 0;
  for (wchar_t ch : arg) {
    if (ch == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are held back until the next character shows whether they need doubling. One
    // backslash before a quote becomes three and then the quote; before a letter it stays one.
    result.append(ch == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    result += ch;
    backslashes = 0;
  }
  result.append(2 * backslashes, L'\\');
  return result + L'"';
}

}  // namespace

std::string read_all(HANDLE from) {
  std::string text;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(from, buf, sizeof buf, &got, nullptr) && got > 0) text.append(buf, got);
  return text;
}

// NAME=value strings, each ended by NUL, then one more NUL.
std::wstring environment_block(const std::vector<std::string>& extra,
                               const std::vector<std::string>& removed) {
  std::vector<std::wstring> left_out;
  left_out.reserve(extra.size() + removed.size());
  // The '=' stays in the prefix, so that LANG= does not also drop LANGUAGE=. Each entry must have
  // one: without it the prefix is empty and matches every variable.
  for (const auto& entry : extra) left_out.push_back(wide(entry.substr(0, entry.find('=') + 1)));
  for (const auto& name : removed) left_out.push_back(wide(name + "="));
  std::wstring block;
  wchar_t* env = GetEnvironmentStringsW();
  for (const wchar_t* entry = env; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    bool kept = true;
    // Ignores case, as Windows does for variable names.
    for (const auto& name : left_out) kept &= _wcsnicmp(entry, name.c_str(), name.size()) != 0;
    if (kept) block += std::wstring(entry) + L'\0';
  }
  FreeEnvironmentStringsW(env);
  for (const auto& entry : extra) block += wide(entry) + L'\0';
  return block + L'\0';
}

bool start_program(HANDLE in, HANDLE out, HANDLE err, const std::vector<std::string>& args,
                   std::wstring env, const std::string& working_dir, PROCESS_INFORMATION& child) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  std::wstring command = quoted(wide(program_path()));
  for (const auto& arg : args) command += L' ' + quoted(wide(arg));
  const std::wstring folder = wide(working_dir);
  // CreateProcessW may write into the command line, so it gets a mutable buffer. TRUE lets the
  // child inherit the handles marked inheritable.
  return CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                        env.data(), folder.empty() ? nullptr : folder.c_str(), &startup,
                        &child) != 0;
}

std::string program_path() {
  return windows_path(SORT3_PROGRAM);
}

// Windows has no device that refuses every write, as /dev/full does, and no
// file-size limit.
bool can_provide(Stdout out) {
  return out != Stdout::full && out != Stdout::size_limit;
}

std::string as_written(const std::string& lines) {
  return expected::with_crlf(lines);
}

std::optional<std::string> pause_output() {
  return std::nullopt;
}

Outcome run_program(const Launch& launch) {
  Outcome result;
  if (!can_provide(launch.out)) return result;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE in_read;
  HANDLE in_write;
  HANDLE out_read;
  HANDLE out_write;
  HANDLE err_read;
  HANDLE err_write;
  if (!CreatePipe(&in_read, &in_write, &inherit, 1 << 20) ||
      !CreatePipe(&out_read, &out_write, &inherit, 1 << 16) ||
      !CreatePipe(&err_read, &err_write, &inherit, 1 << 16)) {
    return result;
  }
  // A child that inherited in_write would keep its own input open and never see it end.
  for (HANDLE ours : {in_write, out_read, err_read})
    SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
  // With no reader left before the start, the program's writes to standard output fail.
  if (launch.out == Stdout::broken_pipe) CloseHandle(out_read);

  PROCESS_INFORMATION child{};
  const bool started =
      start_program(in_read, launch.out == Stdout::closed ? nullptr : out_write, err_write,
                    launch.args, environment_block(launch.extra_env), launch.working_dir, child);
  // The parent's copies must go before reading: while it held a write end, read_all would never
  // finish.
  CloseHandle(in_read);
  CloseHandle(out_write);
  CloseHandle(err_write);
  if (!started) return result;

  DWORD sent = 0;
  if (!launch.input.empty()) {
    WriteFile(in_write, launch.input.data(), static_cast<DWORD>(launch.input.size()), &sent,
              nullptr);
  }
  // Gives the program its end of input, even when nothing was sent.
  CloseHandle(in_write);
  if (launch.out != Stdout::broken_pipe) {
    result.out = read_all(out_read);
    CloseHandle(out_read);
  }
  result.err = read_all(err_read);
  CloseHandle(err_read);

  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(child.hProcess, &code);
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);
  // Reached only after the process has ended; the early returns leave the result as constructed.
  result.exited = true;
  result.status = static_cast<int>(code);
  return result;
}
