/*
 * Starts sort3 in a forked child, feeds it the input, collects what it writes and tells how it
 * ended. run_program makes the pipes and forks; child puts them in place of the standard streams
 * and runs the program. A set-up step that fails in the child comes back through ChildSetup, and
 * the parent throws it as SetupFailed. Otherwise the parent works through the pipes in one poll
 * loop until each is closed or kTimeLimit is up, and reaps the child last.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "dialogue_cases.h"
#include "run_program.h"
#include "setup.h"

namespace {

constexpr auto kTimeLimit = std::chrono::seconds(20);

// A file for the program's output, named by the parent and already removed:
// in TMPDIR, else /tmp.
int output_file() {
  const char* folder = std::getenv("TMPDIR");
  std::string name =
      std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/sort3-output-XXXXXX";
  // mkstemp writes the name it chose over the X's, in place. Once unlinked, the file lives on for
  // as long as a descriptor to it is open.
  const int fd = mkstemp(name.data());
  setup_step(fd >= 0, "mkstemp " + name);
  unlink(name.c_str());
  return fd;
}

void child(const Launch& launch, const ChildSetup& setup, int in_read, int out_write, int err_write,
           int out_file) {
  // An ignored signal stays ignored across exec, and run_program ignores SIGPIPE before it forks.
  signal(SIGPIPE, SIG_DFL);  // the test's own choice must not be inherited
  setup.check(dup2(in_read, STDIN_FILENO) >= 0, "dup2 standard input");
  setup.check(dup2(err_write, STDERR_FILENO) >= 0, "dup2 standard error");
  switch (launch.out) {
    case Stdout::pipe:
    case Stdout::broken_pipe:
      setup.check(dup2(out_write, STDOUT_FILENO) >= 0, "dup2 standard output");
      break;
    case Stdout::closed:
      close(STDOUT_FILENO);
      break;
    case Stdout::full: {
      const int full = open("/dev/full", O_WRONLY);
      setup.check(full >= 0, "open /dev/full");
      setup.check(dup2(full, STDOUT_FILENO) >= 0, "dup2 /dev/full");
      close(full);
      break;
    }
    case Stdout::size_limit: {
      setup.check(dup2(out_file, STDOUT_FILENO) >= 0, "dup2 the output file");
      // With the limit at 0, even one byte written to this regular file goes past it. Pipes are
      // not subject to it, so standard error still works.
      const rlimit none{0, 0};
      setup.check(setrlimit(RLIMIT_FSIZE, &none) == 0, "setrlimit RLIMIT_FSIZE");
      break;
    }
  }
  // This comes after the dup2 calls, which need the descriptors the child inherited.
  setup.close_inherited();
  setup.check(launch.working_dir.empty() || chdir(launch.working_dir.c_str()) == 0,
              "chdir to the working folder");

  // SORT3_TEST_WRAPPER, when set, names a program that runs sort3 (valgrind).
  std::vector<std::string> words;
  const char* wrapper = std::getenv("SORT3_TEST_WRAPPER");
  std::istringstream wrapper_words(wrapper != nullptr ? wrapper : "");
  // A wrapper may bring its own arguments: "valgrind -q" gives two words, and sort3's path and
  // arguments follow them.
  for (std::string word; wrapper_words >> word;) words.push_back(word);
  words.push_back(program_path());
  std::vector<char*> argv;
  argv.reserve(words.size() + launch.args.size() + 1);
  for (auto& w : words) argv.push_back(w.data());
  for (const auto& a : launch.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // putenv keeps the pointer, not a copy, and launch lives until the exec. The wrapper and program
  // path have been read by now, but execvp looks up a name without a slash in the PATH set here.
  for (const auto& e : launch.extra_env) putenv(const_cast<char*>(e.c_str()));
  execvp(argv[0], argv.data());
  setup.check(false, "execvp the program");
}

}  // namespace

// SORT3_TEST_PROGRAM, when set, names the program under test in place of the
// one built beside the tests: a build for another processor, which
// SORT3_TEST_WRAPPER then runs in an emulator.
std::string program_path() {
  const char* other = std::getenv("SORT3_TEST_PROGRAM");
  return other != nullptr && *other != '\0' ? other : SORT3_PROGRAM;
}

// Every kind here, but a full disk only where /dev/full stands for one (Linux;
// macOS has none).
bool can_provide(Stdout out) {
  return out != Stdout::full || access("/dev/full", W_OK) == 0;
}

std::string as_written(const std::string& lines) {
  return lines;
}

std::optional<std::string> pause_output() {
  return expected::kPause + "\n";
}

Outcome run_program(const Launch& launch) {
  signal(SIGPIPE, SIG_IGN);  // the child may leave input unread
  int in[2];
  int out[2];
  int err[2];
  setup_step(pipe(in) == 0 && pipe(out) == 0 && pipe(err) == 0, "pipe");
  // Closed before the fork, so the reader is gone by the program's first write; -1 marks this end
  // as closed for the loop.
  if (launch.out == Stdout::broken_pipe) {
    close(out[0]);
    out[0] = -1;
  }
  const int out_file = launch.out == Stdout::size_limit ? output_file() : -1;

  ChildSetup setup;
  const pid_t pid = fork();
  setup_step(pid >= 0, "fork");
  if (pid == 0) child(launch, setup, in[0], out[1], err[1], out_file);
  // If the parent kept the write ends of out and err, its reads would never meet their end.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (out_file >= 0) close(out_file);
  const std::string failed = setup.report();
  if (!failed.empty()) {
    waitpid(pid, nullptr, 0);
    for (int fd : {in[1], out[0], err[0]}) {
      if (fd >= 0) close(fd);
    }
    throw SetupFailed(failed);
  }

  Outcome result;
  std::size_t sent = 0;
  int to_child = in[1];
  if (launch.input.empty()) {
    close(to_child);
    to_child = -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
  bool timed_out = false;
  for (;;) {
    // poll passes over a negative descriptor and leaves its revents 0, so a pipe set to -1 drops
    // out.
    pollfd fds[3] = {{to_child, POLLOUT, 0}, {out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    if (fds[0].fd < 0 && fds[1].fd < 0 && fds[2].fd < 0) break;
    // Worked out anew each round, so wake-ups and EINTR do not extend the limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    if (poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    // An error or hang-up counts too: the write then fails, and the pipe is closed.
    if (fds[0].revents != 0) {
      const ssize_t n = write(to_child, launch.input.data() + sent, launch.input.size() - sent);
      if (n > 0) sent += static_cast<std::size_t>(n);
      if (n <= 0 || sent == launch.input.size()) {
        close(to_child);
        to_child = -1;
      }
    }
    int* readers[2] = {&out[0], &err[0]};
    std::string* sinks[2] = {&result.out, &result.err};
    for (int i = 0; i < 2; ++i) {
      if (fds[i + 1].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(*readers[i], buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else {
        close(*readers[i]);
        *readers[i] = -1;
      }
    }
  }
  for (int fd : {to_child, out[0], err[0]}) {
    if (fd >= 0) close(fd);
  }
  // Without the kill, waitpid could wait for ever on a program that hangs.
  if (timed_out) kill(pid, SIGKILL);
  int status = 0;
  setup_step(waitpid(pid, &status, 0) == pid, "waitpid");
  // The program may still exit by itself just before the kill, so the status alone would not show
  // the time-out.
  result.exited = !timed_out && WIFEXITED(status);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}
