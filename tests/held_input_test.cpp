// The program over pipes whose input the test holds open, as a person reading
// through `| tee`, or a script that answers once it has seen the prompt, meets
// it: each text arrives when the program has reached it, not at the end.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "case_name.h"
#include "dialogue_cases.h"
#include "processor_time.h"
#include "run_program.h"
#include "setup.h"

namespace {

using namespace std::chrono_literals;

// How the program's input and output are handed to it.
struct Channels {
  std::string waiting;       // in the input before the program starts
  bool nonblocking = false;  // the input's description left non-blocking by whoever handed it on
  bool socket = false;       // the input a socket rather than a pipe
  // The output a non-blocking pipe that holds one page and is this full
  // already when the program starts: its first write finds no room.
  std::size_t output_filled = 0;
};

void set_nonblocking(int fd) {
  setup_step(fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) == 0, "fcntl O_NONBLOCK");
}

// A pipe made to hold one page, where the system lets its size be set
// (Linux): elsewhere it holds more, and the output then has room at once.
void shrink_to_one_page([[maybe_unused]] int fd) {
#ifdef F_SETPIPE_SZ
  setup_step(fcntl(fd, F_SETPIPE_SZ, 4096) == 4096, "fcntl F_SETPIPE_SZ");
#endif
}

class HeldInputRun {
 public:
  explicit HeldInputRun(const Channels& channels = {}) {
    int in[2];
    int out[2];
    setup_step((channels.socket ? socketpair(AF_UNIX, SOCK_STREAM, 0, in) : pipe(in)) == 0,
               "the input's pipe or socket");
    setup_step(pipe(out) == 0, "pipe");
    const std::string& waiting = channels.waiting;
    setup_step(waiting.empty() || write(in[1], waiting.data(), waiting.size()) ==
                                      static_cast<ssize_t>(waiting.size()),
               "write the waiting input");
    if (channels.nonblocking) set_nonblocking(in[0]);
    if (channels.output_filled > 0) {
      shrink_to_one_page(out[1]);
      filler_ = std::string(channels.output_filled, 'z');
      setup_step(
          write(out[1], filler_.data(), filler_.size()) == static_cast<ssize_t>(filler_.size()),
          "fill the output");
      set_nonblocking(out[1]);
    }
    shared_input_ = dup(in[0]);
    setup_step(shared_input_ >= 0, "dup the input");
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
    close(shared_input_);
  }

  // What the output held before the program wrote to it.
  const std::string& filler() const { return filler_; }
  // Whether the input's description, which the test shares with the
  // program, is non-blocking.
  bool input_nonblocking() const { return (fcntl(shared_input_, F_GETFL) & O_NONBLOCK) != 0; }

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
  std::string filler_;
  int shared_input_ = -1;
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
  HeldInputRun run({"3 1 2\n", true});
  ASSERT_TRUE(run.started());

  EXPECT_TRUE(run.output_becomes(expected::dialogue("1  2  3") + expected::kPause, 5s))
      << run.output();
  EXPECT_EQ(run.exit_status_within(500ms), -1) << "the pause did not wait for more input";
  run.send("x");
  EXPECT_EQ(run.exit_status_within(5s), 0);
  EXPECT_LT(run.cpu_ms(), 100) << "the wait kept the processor busy";
}

}  // namespace

// Input left non-blocking, the numbers sent after the start, in pieces: the
// read waits for them as on a blocking input, and the description that the
// program shares is non-blocking still at the end. Input that ends early
// ends the read with what it has.
struct LateInput {
  const char* name;
  const char* result;
  std::vector<std::string> pieces;
  bool socket;
  bool closed_after;  // the input ends after the pieces, before the pause
};

namespace {

class LateNumbers : public testing::TestWithParam<LateInput> {};

TEST_P(LateNumbers, AreReadAsABlockingReadWouldReadThem) {
  const LateInput& c = GetParam();
  Channels channels;
  channels.nonblocking = true;
  channels.socket = c.socket;
  HeldInputRun run(channels);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.output_becomes(expected::kOpening, 5s)) << run.output();
  std::this_thread::sleep_for(200ms);
  for (const std::string& piece : c.pieces) {
    run.send(piece);
    std::this_thread::sleep_for(50ms);
  }
  if (c.closed_after) run.close_input();
  // Input that has ended ends the pause too, and the line with it.
  EXPECT_TRUE(run.output_becomes(
      expected::dialogue(c.result) + expected::kPause + (c.closed_after ? "\n" : ""), 5s))
      << run.output();
  run.close_input();
  EXPECT_EQ(run.exit_status_within(5s), 0);
  EXPECT_TRUE(run.input_nonblocking()) << "the shared description's flag was not put back";
}

const LateInput kLateInputs[] = {
    {"pipe_one_line", "1  2  3", {"3 1 2\n"}, false, false},
    {"pipe_in_pieces", "1  2  3", {"3", " 1", "\n", "2\n"}, false, false},
    {"pipe_closed_early", "0  1  3", {"3 1"}, false, true},
    {"socket_in_pieces", "1  2  3", {"3 1", " 2\n"}, true, false},
    {"socket_closed_early", "0  0  3", {"3"}, true, true},
};
INSTANTIATE_TEST_SUITE_P(NonBlockingInput, LateNumbers, testing::ValuesIn(kLateInputs), CaseName());

// Output that is a non-blocking pipe with no room yet, read slowly: every
// byte reaches it, in order, once the reader makes room.
TEST(HeldOutput, ANonBlockingPipeReadSlowlyGetsEveryByte) {
  Channels channels;
  channels.waiting = "3 1 2\n";
  channels.output_filled = 4090;
  HeldInputRun run(channels);
  ASSERT_TRUE(run.started());
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(
      run.output_becomes(run.filler() + expected::dialogue("1  2  3") + expected::kPause, 5s))
      << run.output().substr(run.filler().size());
  run.close_input();
  EXPECT_EQ(run.exit_status_within(5s), 0);
}

}  // namespace
