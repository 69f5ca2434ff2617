// sort3 on a pseudo-terminal, started as a job by a small job-control shell.
//
// The shell is the session leader and owns the terminal; the program runs in
// a process group of its own that the shell makes the foreground, takes the
// terminal back from when the program stops or ends, and hands it again on
// `fg`. Only so does Ctrl+Z stop the program: a session leader's own process
// group is orphaned, and the kernel discards stop signals sent to it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <string>

struct Start {
  // The locale variables the program is started with; each unset when null.
  const char* lang = "C.UTF-8";
  const char* lc_all = nullptr;
  const char* lc_ctype = nullptr;
  // bash and zsh put their own terminal modes back when a job stops or ends;
  // dash does not.
  bool shell_repairs_modes = false;
  bool hangup_ignored = false;        // as nohup starts a program
  bool nonblocking_terminal = false;  // O_NONBLOCK left on by an earlier program
  // The program is the terminal's first process, as `xterm -e sort3` starts
  // it: the leader of its own session, with no job control. The shell only
  // reports how it ends, and takes no commands.
  bool program_leads_session = false;
  // How many files the program may have open (ulimit -n); 0 leaves it.
  int open_files = 0;
  // Descriptors 3 up to this one held open (on /dev/null) by the parent, as a
  // service with a raised limit hands them on: whatever the program makes
  // for itself is numbered above. 0: none.
  int held_up_to = 0;
  // The limit of open files set at the highest held descriptor plus one: no
  // descriptor is free once the program has started (a dynamic program is
  // given the one that its loader opens the C library on, and closes).
  bool table_full = false;
  // Standard descriptors closed before the program starts (sort3 <&-).
  bool input_closed = false;
  bool output_closed = false;
  bool error_closed = false;
};

// What the shell saw happen to the job.
struct JobEvent {
  enum Kind { none, stopped, exited, killed } kind = none;
  int number = 0;  // the stop signal, exit status or ending signal
  // Once the job has exited or been killed: the processor time it took in
  // all, user and system, in milliseconds.
  long cpu_ms = 0;
};

class TerminalSession {
 public:
  explicit TerminalSession(const Start& start);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  bool started() const { return shell_ > 0; }
  const std::string& screen() const { return screen_; }

  // Keys as the terminal receives them, in one write.
  void type(const std::string& keys) const;
  // Reads what the terminal shows until it ends with `text`.
  bool wait_for_screen(const std::string& text,
                       std::chrono::milliseconds limit = std::chrono::seconds(10));
  // What the terminal shows within the limit that it had not shown before.
  std::string new_output(std::chrono::milliseconds limit);

  // The next change of the job's state, or `none` after the limit.
  JobEvent next_event(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

  // The shell's commands: `fg` writes the job's name on a line of its own, as
  // shells do, then continues the job in the foreground; `bg` continues it in
  // the background; `kill %1` sends the signal and then SIGCONT, as bash does
  // for a stopped job. `signal` sends a signal to the job's process alone.
  void fg();
  void bg();
  void kill_job(int sig);
  void signal(int sig);

  // Whether the terminal's modes are as they were before the program started.
  bool modes_as_before() const;
  // Whether the terminal's open file description, which the shell shares with
  // the program, is non-blocking.
  bool nonblocking() const;
  // What the shell would read next, once the program has ended: the input
  // still queued on the terminal.
  std::string left_for_shell() const;

 private:
  void command(char what, int sig = 0) const;

  int master_ = -1;
  int slave_ = -1;
  int control_ = -1;  // commands to the shell
  int report_ = -1;   // the shell's reports of the job
  pid_t shell_ = -1;
  termios modes_before_{};
  std::string screen_;
};

// The name the shell writes on `fg`.
inline const std::string kJobName = "sort3";
