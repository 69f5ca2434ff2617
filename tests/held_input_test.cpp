// The program over pipes whose input the test holds open, as a person reading
// through `| tee`, or a script that answers once it has seen the prompt, meets
// it: each text arrives when the program has reached it, not at the end.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "dialogue_cases.h"
#include "processor_time.h"
#include "run_program.h"
#include "setup.h"

namespace {

using namespace std::chrono_literals;

class HeldInputRun {
 public:
  // `waiting` is in the input pipe before the program starts; a non-blocking
  // pipe is one left so by whoever handed it on.
  explicit HeldInputRun(const std::string& waiting = "", bool nonblocking = false) {
    int in[2];
    int out[2];
    setup_step(pipe(in) == 0 && pipe(out) == 0, "pipe");
    setup_step(waiting.empty() || write(in[1], waiting.data(), waiting.size()) ==
                                      static_cast<ssize_t>(waiting.size()),
               "write the waiting input");
    if (nonblocking) {
      setup_step(fcntl(in[0], F_SETFL, fcntl(in[0], F_GETFL) | O_NONBLOCK) == 0,
                 "fcntl O_NONBLOCK");
    }
    ChildSetup setup;
    pid_ = fork();
    setup_step(pid_ >= 0, "fork");
    if (pid_ == 0) {
      setup.check(dup2(in[0], STDIN_FILENO) >= 0, "dup2 standard input");
      setup.check(dup2(out[1], STDOUT_FILENO) >= 0, "dup2 standard output");
      setup.close_inherited();
      const std::string path = program_path();
      execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
      setup.check(false, "execl the program");
    }
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
    const std::string failed = setup.report();
    if (!failed.empty()) throw SetupFailed(failed);
  }

  ~HeldInputRun() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close_input();
    close(output_);
  }

  bool started() const { return pid_ > 0; }
  // Once the program has ended: the processor time it took, in milliseconds.
  long cpu_ms() const { return cpu_ms_; }
  const std::string& output() const { return output_text_; }

  void send(const std::string& text) const {
    ASSERT_EQ(write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  void close_input() {
    if (input_ >= 0) close(input_);
    input_ = -1;
  }

  // Reads the program's output until it is exactly `text`.
  bool output_becomes(const std::string& text, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (output_text_.size() < text.size()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd pfd{output_, POLLIN, 0};
      if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[512];
      const ssize_t n = read(output_, buf, sizeof buf);
      if (n <= 0) break;
      output_text_.append(buf, static_cast<std::size_t>(n));
    }
    return output_text_ == text;
  }

  // The exit status once the program has ended within the limit, else -1.
  int exit_status_within(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      rusage usage{};
      if (wait4(pid_, &status, WNOHANG, &usage) == pid_) {
        ended_ = true;
        cpu_ms_ = processor_ms(usage);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  long cpu_ms_ = 0;
  int input_ = -1;
  int output_ = -1;
  std::string output_text_;
  bool ended_ = false;
};

TEST(HeldInput, EachTextArrivesWhenReachedAndThePauseWaitsForMoreInput) {
  HeldInputRun run;
  ASSERT_TRUE(run.started());

  EXPECT_TRUE(run.output_becomes(expected::kOpening, 5s))
      << "the title and prompt did not arrive before any input: " << run.output();
  run.send("3 1 2\n");
  EXPECT_TRUE(run.output_becomes(expected::dialogue("1  2  3") + expected::kPause, 5s))
      << run.output();

  EXPECT_EQ(run.exit_status_within(500ms), -1) << "the pause did not wait for more input";
  run.close_input();
  EXPECT_EQ(run.exit_status_within(5s), 0);
}

// A pipe left non-blocking: the numbers are there at once, and the pause
// waits for the next byte without keeping the processor busy.
TEST(HeldInput, APipeLeftNonBlockingStillWaitsAtThePause) {
  HeldInputRun run("3 1 2\n", true);
  ASSERT_TRUE(run.started());

  EXPECT_TRUE(run.output_becomes(expected::dialogue("1  2  3") + expected::kPause, 5s))
      << run.output();
  EXPECT_EQ(run.exit_status_within(500ms), -1) << "the pause did not wait for more input";
  run.send("x");
  EXPECT_EQ(run.exit_status_within(5s), 0);
  EXPECT_LT(run.cpu_ms(), 100) << "the wait kept the processor busy";
}

}  // namespace
