#include "terminal_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "processor_time.h"
#include "run_program.h"
#include "setup.h"

namespace {

using namespace std::chrono_literals;

bool same_modes(const termios& x, const termios& y) {
  return x.c_iflag == y.c_iflag && x.c_oflag == y.c_oflag && x.c_cflag == y.c_cflag &&
         x.c_lflag == y.c_lflag && std::memcmp(x.c_cc, y.c_cc, sizeof x.c_cc) == 0;
}

// What is left of the time until deadline.
std::chrono::milliseconds until(std::chrono::steady_clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                               std::chrono::steady_clock::now());
}

// Whether fd has something to read within the limit. select, not poll: on
// macOS poll does not work on terminals.
bool readable_within(int fd, std::chrono::milliseconds limit) {
  fd_set fds;
  FD_ZERO(&fds);
  FD_SET(fd, &fds);
  const auto ms = limit.count() > 0 ? limit.count() : 0;
  timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>(ms % 1000 * 1000)};
  return select(fd + 1, &fds, nullptr, nullptr, &tv) > 0;
}

// Reads what fd offers within the limit; an empty string when nothing came.
// Only the bytes waiting are read, so that a read select called ready never
// waits (seen on a loaded machine: the test blocked in a read of the master
// for good). The descriptors' own modes stay as they are: making the master
// non-blocking changed when a paste's parts reached the program.
std::string read_within(int fd, std::chrono::milliseconds limit) {
  if (!readable_within(fd, limit)) return {};
  int waiting = 0;
  if (ioctl(fd, FIONREAD, &waiting) != 0 || waiting <= 0) return {};
  char buf[4096];
  const ssize_t n = read(fd, buf, std::min(sizeof buf, static_cast<std::size_t>(waiting)));
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// A program linked with glibc is dynamic: its loader needs one descriptor
// free to open the C library, which it closes again. musl's are static, and
// start with none.
#ifdef __GLIBC__
constexpr int kFreeForTheLoader = 1;
#else
constexpr int kFreeForTheLoader = 0;
#endif

void exec_program(const Start& start, int slave) {
  if (start.program_leads_session) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
  } else {
    setpgid(0, 0);
    tcsetpgrp(slave, getpid());
  }
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU}) {
    ::signal(sig, SIG_DFL);
  }
  if (start.hangup_ignored) ::signal(SIGHUP, SIG_IGN);
  for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
  close_from(3);
  if (start.nonblocking_terminal) {
    fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
  }
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  int open_files = start.open_files;
  if (start.held_up_to > 0) {
    if (!hold_descriptors_up_to(start.held_up_to)) _exit(126);  // the case fails on it
    if (start.table_full) open_files = start.held_up_to + 1 + kFreeForTheLoader;
  }
  if (open_files > 0) {
    const rlimit files{static_cast<rlim_t>(open_files), static_cast<rlim_t>(open_files)};
    setrlimit(RLIMIT_NOFILE, &files);
  }
  if (start.input_closed) close(STDIN_FILENO);
  if (start.output_closed) close(STDOUT_FILENO);
  if (start.error_closed) close(STDERR_FILENO);
  const std::pair<const char*, const char*> locale[] = {
      {"LC_ALL", start.lc_all}, {"LC_CTYPE", start.lc_ctype}, {"LANG", start.lang}};
  for (const auto& [name, value] : locale) {
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  const std::string path = program_path();
  execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

void report(int fd, char kind, int number, long cpu_ms = 0) {
  const std::string line = kind + std::to_string(number) + " " + std::to_string(cpu_ms) + "\n";
  if (write(fd, line.data(), line.size()) < 0) _exit(1);
}

// The job-control shell: starts the program as a job in the foreground, then
// carries out the test's commands and reports the job's changes of state.
[[noreturn]] void run_shell(const Start& start, int slave, int control, int reports) {
  if (!start.program_leads_session) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
  }
  // As an interactive shell: keys that signal the foreground do not reach it,
  // and it may set the terminal while a job has it.
  for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU}) ::signal(sig, SIG_IGN);
  termios own_modes{};
  tcgetattr(slave, &own_modes);

  const pid_t job = fork();
  // Without its job the shell ends, and the test sees no event: kill(-job)
  // must never be sent with job -1.
  if (job < 0) _exit(125);
  if (job == 0) exec_program(start, slave);
  if (!start.program_leads_session) {
    setpgid(job, job);
    tcsetpgrp(slave, job);
  }

  bool job_ended = false;
  for (;;) {
    if (readable_within(control, 5ms)) {
      char cmd[2];
      if (read(control, cmd, 2) != 2) {  // the test has finished with us
        kill(-job, SIGKILL);
        _exit(0);
      }
      switch (cmd[0]) {
        case 'f':
          if (write(slave, (kJobName + "\n").data(), kJobName.size() + 1) < 0) _exit(1);
          tcsetpgrp(slave, job);
          kill(-job, SIGCONT);
          break;
        case 'b':
          kill(-job, SIGCONT);
          break;
        case 'k':
          kill(-job, cmd[1]);
          kill(-job, SIGCONT);
          break;
        case 's':
          kill(job, cmd[1]);
          break;
      }
    }
    int status = 0;
    if (job_ended || waitpid(job, &status, WNOHANG | WUNTRACED) != job) continue;
    tcsetpgrp(slave, getpgrp());
    if (start.shell_repairs_modes) tcsetattr(slave, TCSADRAIN, &own_modes);
    job_ended = !WIFSTOPPED(status);
    // The job is the shell's only child: what its children used is the job's.
    rusage used{};
    if (job_ended) getrusage(RUSAGE_CHILDREN, &used);
    const long cpu_ms = processor_ms(used);
    if (WIFSTOPPED(status)) report(reports, 'S', WSTOPSIG(status));
    if (WIFEXITED(status)) report(reports, 'X', WEXITSTATUS(status), cpu_ms);
    if (WIFSIGNALED(status)) report(reports, 'K', WTERMSIG(status), cpu_ms);
  }
}

// A new pseudo-terminal by POSIX's functions (openpty is in a different
// header on every system): its master, and its slave, opened as no process's
// controlling terminal.
bool open_pseudo_terminal(int& master, int& slave) {
  master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
  const char* name = ptsname(master);
  slave = name != nullptr ? open(name, O_RDWR | O_NOCTTY) : -1;
  return slave >= 0;
}

}  // namespace

TerminalSession::TerminalSession(const Start& start) {
  int control[2];
  int reports[2];
  setup_step(open_pseudo_terminal(master_, slave_), "a pseudo-terminal");
  setup_step(pipe(control) == 0 && pipe(reports) == 0, "pipe");
  setup_step(tcgetattr(slave_, &modes_before_) == 0, "tcgetattr");
  shell_ = fork();
  setup_step(shell_ >= 0, "fork");
  if (shell_ == 0) {
    close(master_);
    close(control[1]);
    close(reports[0]);
    run_shell(start, slave_, control[0], reports[1]);
  }
  close(control[0]);
  close(reports[1]);
  control_ = control[1];
  report_ = reports[0];
}

TerminalSession::~TerminalSession() {
  close(control_);  // the shell kills the job and ends
  if (shell_ > 0) waitpid(shell_, nullptr, 0);
  close(report_);
  close(master_);
  close(slave_);
}

void TerminalSession::type(const std::string& keys) const {
  if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    std::abort();
  }
}

bool TerminalSession::wait_for_screen(const std::string& text, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto ends_with_text = [&] {
    return screen_.size() >= text.size() &&
           screen_.compare(screen_.size() - text.size(), text.size(), text) == 0;
  };
  while (!ends_with_text()) {
    const auto left = until(deadline);
    if (left.count() <= 0) return false;
    screen_ += read_within(master_, left);
  }
  return true;
}

std::string TerminalSession::new_output(std::chrono::milliseconds limit) {
  const std::size_t before = screen_.size();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (auto left = until(deadline); left.count() > 0; left = until(deadline)) {
    screen_ += read_within(master_, left);
  }
  return screen_.substr(before);
}

JobEvent TerminalSession::next_event(std::chrono::milliseconds limit) const {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (line.empty() || line.back() != '\n') {
    const auto left = until(deadline);
    if (left.count() <= 0) return {};
    if (!readable_within(report_, left)) continue;
    char ch;
    if (read(report_, &ch, 1) != 1) return {};
    line += ch;
  }
  char* rest = nullptr;
  const int number = static_cast<int>(std::strtol(line.c_str() + 1, &rest, 10));
  const long cpu_ms = std::strtol(rest, nullptr, 10);
  switch (line[0]) {
    case 'S':
      return {JobEvent::stopped, number};
    case 'X':
      return {JobEvent::exited, number, cpu_ms};
    default:
      return {JobEvent::killed, number, cpu_ms};
  }
}

void TerminalSession::command(char what, int sig) const {
  const char cmd[2] = {what, static_cast<char>(sig)};
  if (write(control_, cmd, 2) != 2) std::abort();
}

void TerminalSession::fg() {
  command('f');
}

void TerminalSession::bg() {
  command('b');
}

void TerminalSession::kill_job(int sig) {
  command('k', sig);
}

void TerminalSession::signal(int sig) {
  command('s', sig);
}

bool TerminalSession::modes_as_before() const {
  termios now{};
  return tcgetattr(slave_, &now) == 0 && same_modes(now, modes_before_);
}

bool TerminalSession::nonblocking() const {
  return (fcntl(slave_, F_GETFL) & O_NONBLOCK) != 0;
}

std::string TerminalSession::left_for_shell() const {
  // A line feed completes whatever is queued, so that it can be read as the
  // shell would read its next line.
  type("\n");
  // Read through a description of the terminal's own, non-blocking: a
  // program still running (a case that failed) reads the same queue and
  // may take its bytes, or set the terminal back to lines, between the
  // select and the read, which then waited for good (seen on a loaded
  // machine, in the planted musl record of the kept signals). slave_'s
  // description is the program's own, whose flags the cases check.
  const char* name = ptsname(master_);
  const int reader = name != nullptr ? open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK) : -1;
  if (reader < 0) return "(the terminal could not be opened again to read what was left)";
  std::string left;
  for (std::string more; !(more = read_within(reader, 200ms)).empty();) left += more;
  close(reader);
  if (!left.empty() && left.back() == '\n') left.pop_back();
  return left;
}
