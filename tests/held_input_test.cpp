// The program over pipes whose input the test holds open, as a person reading
// through `| tee`, or a script that answers once it has seen the prompt, meets
// it: each text arrives when the program has reached it, not at the end.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
// The cases' names (case_name.h), which GoogleTest finds for the cases
// declared here by argument-dependent lookup.
using ::operator<<;  // NOLINT(misc-unused-using-decls)

// How the program's input and output are handed to it.
struct Channels {
  std::string waiting;       // in the input before the program starts
  bool nonblocking = false;  // the input's description left non-blocking by whoever handed it on
  bool socket = false;       // the input a socket rather than a pipe
  // The output a non-blocking pipe that holds one page and is this full
  // already when the program starts: its first write finds no room.
  std::size_t output_filled = 0;
  // Descriptors 3 up to this one held open by the parent (0: none), so that
  // what the program makes for itself is numbered above them.
  int held_up_to = 0;
  bool input_closed = false;  // no standard input at all (sort3 <&-)
  // The input a FIFO that the parent opened non-blocking, with no writer.
  bool fifo_without_writer = false;
};

// Enough for the program's own descriptors to be numbered above select's
// 1,024.
constexpr int kManyHeld = 1100;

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
    if (channels.fifo_without_writer) {
      open_fifo_without_writer(in);
    } else {
      setup_step((channels.socket ? socketpair(AF_UNIX, SOCK_STREAM, 0, in) : pipe(in)) == 0,
                 "the input's pipe or socket");
    }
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
      setup.check(channels.held_up_to == 0 || hold_descriptors_up_to(channels.held_up_to),
                  "hold descriptors");
      if (channels.input_closed) close(STDIN_FILENO);
      const std::string path = program_path();
      execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
      setup.check(false, "execl the program");
    }
    close(in[0]);
    close(out[1]);
    input_ = in[1];  // -1 for a FIFO with no writer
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
  // Sends a signal to the program.
  void signal(int sig) const { kill(pid_, sig); }
  // Once the program has ended: the signal that ended it, or 0.
  int ending_signal() const { return ending_signal_; }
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
        ending_signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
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
  int ending_signal_ = 0;

  // A FIFO in a folder of its own, opened for reading, non-blocking, by the
  // parent, which keeps no writing end: ends[1] is -1.
  static void open_fifo_without_writer(int ends[2]) {
    char folder[] = "/tmp/sort3-fifo-XXXXXX";
    setup_step(mkdtemp(folder) != nullptr, "mkdtemp");
    const std::string path = std::string(folder) + "/input";
    setup_step(mkfifo(path.c_str(), 0600) == 0, "mkfifo");
    ends[0] = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ends[1] = -1;
    unlink(path.c_str());
    rmdir(folder);
    setup_step(ends[0] >= 0, "open the FIFO");
  }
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

// Whether the description that the program shares stays non-blocking while
// it reads: on Linux a pipe or FIFO is opened again for the program alone; a
// socket, and elsewhere a pipe too, is made blocking for the read, and gets
// its flag back when the read is over.
bool stays_nonblocking_during_the_read(bool socket) {
#ifdef __linux__
  return !socket;
#else
  static_cast<void>(socket);
  return false;
#endif
}

// Input left non-blocking on the description that the test shares with the
// program: a socket or a pipe.
Channels shared_nonblocking_input(bool socket) {
  Channels channels;
  channels.nonblocking = true;
  channels.socket = socket;
  return channels;
}

class LateNumbers : public testing::TestWithParam<LateInput> {};

TEST_P(LateNumbers, AreReadAsABlockingReadWouldReadThem) {
  const LateInput& c = GetParam();
  HeldInputRun run(shared_nonblocking_input(c.socket));
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.output_becomes(expected::kOpening, 5s)) << run.output();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(run.input_nonblocking(), stays_nonblocking_during_the_read(c.socket))
      << "the shared description's flag during the read";
  for (const std::string& piece : c.pieces) {
    run.send(piece);
    std::this_thread::sleep_for(50ms);
  }
  if (c.closed_after) run.close_input();
  // Input that has ended ends the pause too, and the line with it.
  EXPECT_TRUE(run.output_becomes(
      expected::dialogue(c.result) + expected::kPause + (c.closed_after ? "\n" : ""), 5s))
      << run.output();
  EXPECT_TRUE(run.input_nonblocking()) << "the shared description's flag during the pause";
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
// byte reaches it, in order, once the reader makes room, and the wait for
// room costs no processor time; also when the parent holds the first 1,100
// descriptors, so that the program's own copy of its output is numbered
// above them.
TEST(HeldOutput, ANonBlockingPipeReadSlowlyGetsEveryByte) {
  for (const int held : {0, kManyHeld}) {
    SCOPED_TRACE(testing::Message() << "descriptors held up to " << held);
    Channels channels;
    channels.waiting = "3 1 2\n";
    channels.output_filled = 4090;
    channels.held_up_to = held;
    HeldInputRun run(channels);
    ASSERT_TRUE(run.started());
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(
        run.output_becomes(run.filler() + expected::dialogue("1  2  3") + expected::kPause, 5s))
        << run.output().substr(std::min(run.output().size(), run.filler().size()));
    run.close_input();
    EXPECT_EQ(run.exit_status_within(5s), 0);
    EXPECT_LT(run.cpu_ms(), 100) << "the wait for room kept the processor busy";
  }
}

// Input that the program cannot wait on, however it is handed over: no
// input at all (its descriptor closed, the output a non-blocking pipe that
// the program relays), or a FIFO opened non-blocking with no writer, whose
// opening again must not wait for one. Each ends at once, as input that ends
// does.
struct EndedInput {
  const char* name;
  Channels channels;
};

const EndedInput kEndedInputs[] = {
    {"closed",
     [] {
       Channels c;
       c.input_closed = true;
       return c;
     }()},
    {"closed_output_relayed",
     [] {
       Channels c;
       c.input_closed = true;
       c.output_filled = 1;
       return c;
     }()},
    {"closed_many_held",
     [] {
       Channels c;
       c.input_closed = true;
       c.output_filled = 1;
       c.held_up_to = kManyHeld;
       return c;
     }()},
    {"fifo_without_writer",
     [] {
       Channels c;
       c.fifo_without_writer = true;
       return c;
     }()},
};

class EndedAtOnce : public testing::TestWithParam<EndedInput> {};

TEST_P(EndedAtOnce, EndsTheRunAsInputThatEnds) {
  HeldInputRun run(GetParam().channels);
  ASSERT_TRUE(run.started());
  EXPECT_TRUE(run.output_becomes(
      run.filler() + expected::dialogue("0  0  0") + expected::kPause + "\n", 5s))
      << run.output();
  EXPECT_EQ(run.exit_status_within(5s), 0) << "the run did not end by itself";
}

INSTANTIATE_TEST_SUITE_P(Input, EndedAtOnce, testing::ValuesIn(kEndedInputs), CaseName());

// A signal that ends the program, at the read or at the pause, gives the
// shared description its flag back first: a socket (and, where a pipe cannot
// be opened again, a pipe) is made blocking only for the read.
struct SignalCase {
  const char* name;
  bool socket;
  bool at_pause;
  int sig;
};

const SignalCase kSignalCases[] = {
    {"socket_sigterm_at_read", true, false, SIGTERM},
    {"socket_sigint_at_read", true, false, SIGINT},
    {"socket_sighup_at_pause", true, true, SIGHUP},
    {"pipe_sigterm_at_read", false, false, SIGTERM},
};

class SignalOnSharedInput : public testing::TestWithParam<SignalCase> {};

TEST_P(SignalOnSharedInput, LeavesTheFlagAsItWas) {
  const SignalCase& c = GetParam();
  HeldInputRun run(shared_nonblocking_input(c.socket));
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.output_becomes(expected::kOpening, 5s)) << run.output();
  if (c.at_pause) {
    run.send("3 1 2\n");
    ASSERT_TRUE(run.output_becomes(expected::dialogue("1  2  3") + expected::kPause, 5s))
        << run.output();
  }
  std::this_thread::sleep_for(200ms);
  run.signal(c.sig);
  EXPECT_EQ(run.exit_status_within(5s), -1);
  EXPECT_EQ(run.ending_signal(), c.sig);
  EXPECT_TRUE(run.input_nonblocking()) << "the shared description's flag was not put back";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalOnSharedInput, testing::ValuesIn(kSignalCases), CaseName());

}  // namespace
