// The pause runs the system's own command interpreter, whatever COMSPEC, the
// current folder or PATH offer in its place.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "case_name.h"
#include "dialogue_cases.h"
#include "run_program.h"
#include "windows_text.h"

struct InterpreterCase {
  const char* name;
  bool comspec_is_stand_in;     // COMSPEC names the stand-in
  bool comspec_is_missing;      // COMSPEC names a file that does not exist
  bool stand_in_in_folder;      // cmd.exe in the program's current folder
  bool stand_in_first_on_path;  // cmd.exe in the first folder on PATH
};

namespace {

// A fresh folder holding the stand-in as cmd.exe.
class StandInFolder {
 public:
  // The process id and tick count keep the folders of different runs apart. Only the copy's result
  // is kept: with no folder to copy into, the copy fails too, and the test stops at ok().
  StandInFolder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    dir_ = utf8(temp) + "sort3-stand-in-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(GetTickCount());
    CreateDirectoryW(wide(dir_).c_str(), nullptr);
    ok_ = CopyFileW(wide(STAND_IN).c_str(), wide(cmd()).c_str(), FALSE) != 0;
  }
  ~StandInFolder() {
    DeleteFileW(wide(cmd()).c_str());
    DeleteFileW(wide(marker()).c_str());
    RemoveDirectoryW(wide(dir_).c_str());
  }
  bool ok() const { return ok_; }
  const std::string& dir() const { return dir_; }
  std::string cmd() const { return dir_ + "\\cmd.exe"; }
  std::string marker() const { return cmd() + ".ran"; }

 private:
  std::string dir_;
  bool ok_ = false;
};

class PauseInterpreter : public testing::TestWithParam<InterpreterCase> {};

TEST_P(PauseInterpreter, IsTheSystemsOwnAndThePauseStillHappens) {
  const InterpreterCase& c = GetParam();
  StandInFolder folder;
  ASSERT_TRUE(folder.ok()) << "could not copy the stand-in to " << folder.cmd();

  Launch launch;
  launch.input = "3 1 2\n";
  if (c.comspec_is_stand_in) launch.extra_env.push_back("COMSPEC=" + folder.cmd());
  if (c.comspec_is_missing) launch.extra_env.push_back("COMSPEC=" + folder.dir() + "\\none.exe");
  if (c.stand_in_in_folder) launch.working_dir = folder.dir();
  if (c.stand_in_first_on_path) {
    // A Windows environment variable holds at most 32767 characters, so the value fits, and n is
    // its length without the closing null.
    wchar_t path[32767];
    const DWORD n = GetEnvironmentVariableW(L"PATH", path, 32767);
    launch.extra_env.push_back("PATH=" + folder.dir() + ";" + utf8(std::wstring(path, n)));
  }
  const Outcome run = run_program(launch);

  // INVALID_FILE_ATTRIBUTES is the answer for a file that does not exist: no marker, so no run.
  EXPECT_EQ(GetFileAttributesW(wide(folder.marker()).c_str()), INVALID_FILE_ATTRIBUTES)
      << "the stand-in ran";
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0);
  const std::string dialogue = as_written(expected::dialogue("1  2  3"));
  // Stops here on output that is too short, since the substr that takes the rest would throw.
  ASSERT_GE(run.out.size(), dialogue.size()) << run.out;
  EXPECT_EQ(run.out.substr(0, dialogue.size()), dialogue);
  const std::string after = run.out.substr(dialogue.size());
  EXPECT_NE(after, "") << "no pause message after the result line";
  EXPECT_EQ(after.find("stand-in"), std::string::npos) << after;
}

INSTANTIATE_TEST_SUITE_P(
    Environments, PauseInterpreter,
    testing::Values(InterpreterCase{"comspec_names_another_program", true, false, false, false},
                    InterpreterCase{"cmd_in_current_folder", false, false, true, false},
                    InterpreterCase{"cmd_first_on_path", false, false, false, true},
                    InterpreterCase{"comspec_missing_with_cmd_nearby", false, true, true, true}),
    CaseName());

}  // namespace
