// The program on a pseudo-terminal, as a person at a terminal meets it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "case_name.h"
#include "dialogue_cases.h"
#include "run_program.h"

struct ScreenCase {
  const char* name;
  const char* lang;
  std::string opening, heading, pause;
};

struct SignalCase {
  const char* name;
  int signal;
  bool by_key;  // sent as the terminal's key for the signal rather than by kill()
};

namespace {

using namespace std::chrono_literals;

// On the screen a line feed shows as carriage return and line feed.
std::string on_screen(const std::string& lines) {
  return expected::with_crlf(lines);
}

bool same_modes(const termios& x, const termios& y) {
  return x.c_iflag == y.c_iflag && x.c_oflag == y.c_oflag && x.c_cflag == y.c_cflag &&
         x.c_lflag == y.c_lflag && std::memcmp(x.c_cc, y.c_cc, sizeof x.c_cc) == 0;
}

// sort3 started on a fresh pseudo-terminal with the given LANG.
class TerminalRun {
 public:
  explicit TerminalRun(const char* lang) {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    tcgetattr(slave_, &modes_before_);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      for (int fd = 0; fd < 3; ++fd) dup2(slave_, fd);
      for (int fd = 3; fd < 256; ++fd) close(fd);
      for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      unsetenv("LC_ALL");
      unsetenv("LC_CTYPE");
      setenv("LANG", lang, 1);
      const std::string path = program_path();
      execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  ~TerminalRun() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
  }

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const std::string& screen() const { return screen_; }

  void type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Reads what the program shows until the screen ends with `text`.
  bool wait_for_screen(const std::string& text, std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ends_with(text)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd pfd{master_, POLLIN, 0};
      if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[512];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return false;
      screen_.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }

  bool still_running() {
    if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    return !ended_;
  }

  // The wait status once the program has ended, or -1 after the time limit.
  int end_status(std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ended_ && std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        ended_ = true;
      } else {
        std::this_thread::sleep_for(10ms);
      }
    }
    return ended_ ? status_ : -1;
  }

  bool modes_as_before() const {
    termios now{};
    return tcgetattr(slave_, &now) == 0 && same_modes(now, modes_before_);
  }

 private:
  bool ends_with(const std::string& text) const {
    return screen_.size() >= text.size() &&
           screen_.compare(screen_.size() - text.size(), text.size(), text) == 0;
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  termios modes_before_{};
  std::string screen_;
  bool ended_ = false;
  int status_ = 0;
};

// The texts as a UTF-8 terminal shows them.
const std::string kOpeningUtf8 = "三数值排序函数\n分别输入a,b,c三数值\n";
const std::string kHeadingUtf8 = "三数值从小到大排列为:\n";
const std::string kPauseUtf8 = "请按任意键继续. . .";

class TerminalDialogue : public testing::TestWithParam<ScreenCase> {};

TEST_P(TerminalDialogue, PromptsSortsAndWaitsForOneKey) {
  const ScreenCase& c = GetParam();
  TerminalRun run(c.lang);
  ASSERT_TRUE(run.started());

  // The prompt is on the screen before any input is sent.
  ASSERT_TRUE(run.wait_for_screen(on_screen(c.opening))) << run.screen();
  run.type("3 1 2\n");
  const std::string up_to_pause =
      on_screen(c.opening + "3 1 2\n" + c.heading + "1  2  3\n") + c.pause;
  ASSERT_TRUE(run.wait_for_screen(up_to_pause)) << run.screen();
  EXPECT_EQ(run.screen(), up_to_pause);

  // The line feed after the numbers does not end the pause; a key does.
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(run.still_running());
  run.type("x");
  const int status = run.end_status();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  run.wait_for_screen(up_to_pause + "\r\n", 2s);
  EXPECT_EQ(run.screen(), up_to_pause + "\r\n") << "the key is echoed or the line is not ended";
  EXPECT_TRUE(run.modes_as_before());
}

INSTANTIATE_TEST_SUITE_P(Locales, TerminalDialogue,
                         testing::Values(ScreenCase{"utf8", "C.UTF-8", kOpeningUtf8, kHeadingUtf8,
                                                    kPauseUtf8},
                                         ScreenCase{"c_locale_gets_gbk", "C", expected::kOpening,
                                                    expected::kHeading, expected::kPause}),
                         CaseName());

class SignalAtPause : public testing::TestWithParam<SignalCase> {};

TEST_P(SignalAtPause, RestoresTheTerminalAndEndsByTheSignal) {
  const SignalCase& c = GetParam();
  TerminalRun run("C.UTF-8");
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.wait_for_screen(on_screen(kOpeningUtf8)));
  run.type("5 4 6\n");
  ASSERT_TRUE(run.wait_for_screen(kPauseUtf8)) << run.screen();
  if (c.by_key) {
    run.type(c.signal == SIGINT ? "\x03" : "\x1c");
  } else {
    kill(run.pid(), c.signal);
  }
  const int status = run.end_status();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
  EXPECT_TRUE(run.modes_as_before());
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalAtPause,
                         testing::Values(SignalCase{"ctrl_c", SIGINT, true},
                                         SignalCase{"ctrl_backslash", SIGQUIT, true},
                                         SignalCase{"sigterm", SIGTERM, false},
                                         SignalCase{"sighup", SIGHUP, false}),
                         CaseName());

}  // namespace
