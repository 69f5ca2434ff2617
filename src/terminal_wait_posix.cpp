// The pause on a terminal: one key, whatever a person or a shell does meanwhile.
//
// - The terminal is put into a mode in which each key is read as it is
//   pressed, without echo, and Ctrl+S and Ctrl+Q are keys like any other
//   rather than flow control.
// - Keys typed before the message was shown are discarded, so that the wait
//   is for a key pressed after the result is on the screen; the key that ends
//   the wait takes along whatever arrived with it (a paste, a phrase from an
//   input method), so that nothing is left over for the shell.
// - The terminal's modes are put back before anything ends the program: a
//   key, or any signal whose default action ends a process (that signal then
//   ends it, as it would have without us). A signal the program was started
//   to ignore stays ignored.
// - Ctrl+Z puts the modes back and stops the program; when the shell
//   continues it in the foreground, the wait begins again and shows its
//   message again. Continued in the background, it stops again as soon as it
//   wants the terminal, as a terminal program should. Where no shell could
//   continue it (the program is the terminal's first process), Ctrl+Z
//   changes nothing, as for any program there.
// - A terminal left non-blocking by an earlier program still waits.
//
// Signal handlers only put the modes back or note a request; all the rest
// happens here, outside them. Ctrl+Z is let through only while the wait is
// idle, so that no request is noticed late.
//
// The signals that end the program are POSIX's, and besides them those that
// this system's <signal.h> has and ends a process with (Linux's SIGSTKFLT,
// SIGPWR and real-time signals, SIGEMT of macOS and the BSDs). A signal whose
// default is to be ignored (SIGWINCH, SIGCHLD, SIGURG, SIGINFO, and SIGIO on
// macOS and the BSDs) is never caught: the wait goes on through it.
//
// Linux's real-time signals below the C library's SIGRTMIN (32 and 33 under
// glibc, 32 to 34 under musl) end a process too, but the C library keeps them
// for its threads: its sigaction refuses them and its sigprocmask leaves them
// out. The wait blocks them with the system call itself and watches them
// through a signalfd; when one comes, the modes go back and the signal is let
// through, to end the program as it would have. With no descriptor to spare
// for the signalfd (a parent that filled the table), the wait looks at the
// pending signals itself every 50 ms instead. Every change of the signal mask
// here is made with the system call, so that none of them is dropped.
// SIGKILL and SIGSTOP can be neither caught nor blocked.
//
// Waiting, for a key, for input or for room in the output: the descriptors
// may have any number (a parent with a raised limit hands over a table whose
// first thousand are taken), so nothing here uses select's fixed-size sets.
// Linux, FreeBSD and NetBSD wait with ppoll, which takes any number and works
// on terminals, pipes and sockets alike. macOS's poll does not work on
// terminals (its manual says so): there it is pselect, with sets as large as
// the descriptor needs, which macOS takes from a program built with
// _DARWIN_UNLIMITED_SELECT (Apple's select(2)).

#if defined(__APPLE__)
#define _DARWIN_UNLIMITED_SELECT 1
#endif

#include "terminal_wait_posix.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#if defined(__APPLE__)
#include <sys/select.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>

#if defined(__linux__) && !defined(__mips__)
#include <sys/signalfd.h>
#include <sys/syscall.h>
#define SORT3_KERNEL_REALTIME_SIGNALS 1
#endif

namespace {

// ---- Waiting on descriptors of any number ---------------------------------

#if defined(__APPLE__)
// pselect's sets, as one: descriptor n is bit n % FD_SETSIZE of set
// n / FD_SETSIZE, which lie one after another as the words of a larger set
// would. They reach further than macOS lets a process open (its
// kern.maxfilesperproc); pselect reads only as far as the highest descriptor
// it is given.
constexpr int kSets = 1024;
fd_set to_read[kSets];
fd_set to_write[kSets];

void mark(fd_set* sets, int fd, bool on) {
  fd_set& set = sets[fd / FD_SETSIZE];
  if (on) {
    FD_SET(fd % FD_SETSIZE, &set);
  } else {
    FD_CLR(fd % FD_SETSIZE, &set);
  }
}
bool marked(fd_set* sets, int fd) {
  return FD_ISSET(fd % FD_SETSIZE, &sets[fd / FD_SETSIZE]);
}
#endif

// Waits until fd can be read (`for_output` false) or written, or `also`, a
// descriptor or -1, can be read; or for at most `timeout_ms` (-1: no limit),
// with the signal mask `mask` in force meanwhile where one is given. Answers
// 1 when fd is ready (or has failed or ended), 2 when `also` is, 0 when the
// time ran out, below 0 when a signal came.
int wait_until_ready(int fd, bool for_output, int also, int timeout_ms, const sigset_t* mask) {
  const timespec limit{timeout_ms / 1000, static_cast<long>(timeout_ms % 1000) * 1000000};
  const timespec* until = timeout_ms < 0 ? nullptr : &limit;
#if defined(__APPLE__)
  const int highest = also > fd ? also : fd;
  if (highest >= kSets * FD_SETSIZE) {
    errno = EINVAL;
    return -1;
  }
  fd_set* sets = for_output ? to_write : to_read;
  mark(sets, fd, true);
  if (also >= 0) mark(to_read, also, true);
  const bool reading = !for_output || also >= 0;
  const int n = pselect(highest + 1, reading ? to_read : nullptr, for_output ? to_write : nullptr,
                        nullptr, until, mask);
  const bool also_ready = n > 0 && also >= 0 && marked(to_read, also);
  mark(sets, fd, false);
  if (also >= 0) mark(to_read, also, false);
  if (n <= 0) return n;
  return also_ready ? 2 : 1;
#else
  pollfd fds[2] = {{fd, static_cast<short>(for_output ? POLLOUT : POLLIN), 0}, {also, POLLIN, 0}};
  const int n = ppoll(fds, also >= 0 ? 2 : 1, until, mask);
  if (n <= 0) return n;
  return also >= 0 && fds[1].revents != 0 ? 2 : 1;
#endif
}

// ---- Putting back what the program changed, before a signal ends it -------
// Signals whose default action ends the program, besides the real-time ones.
// SIGPOLL is POSIX's name of Linux's SIGIO (macOS names it only in a strict
// POSIX build, as SIGEMT); NetBSD's SIGPWR is ignored by default.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#if defined(SIGPWR) && !defined(__NetBSD__)
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

// Above the highest signal number of Linux (64) and of FreeBSD (128), whose
// NSIG does not count its real-time signals.
constexpr int kSignalSlots = 129;
// Where SIGRTMAX is a constant (FreeBSD's 126, NetBSD's 63) the table must
// hold it, or its real-time signals would be left uncaught; Linux's is a
// call, and at most 64.
#if defined(__FreeBSD__) || defined(__NetBSD__)
static_assert(SIGRTMAX < kSignalSlots, "the table of signals must hold SIGRTMAX");
#endif
struct sigaction saved_actions[kSignalSlots];
bool caught[kSignalSlots];

#ifdef SORT3_KERNEL_REALTIME_SIGNALS
// The kernel's signal sets: signal n is bit n - 1, in unsigned longs, 64
// signals in all.
constexpr unsigned long kKernelSetBytes = 8;
constexpr int kFirstKernelRealtime = 32;
constexpr unsigned kWordBits = 8 * sizeof(unsigned long);

// Where signal sig's bit lies in a set: the byte offset of its word, and
// the bit within that word.
struct Bit {
  std::size_t offset;
  unsigned long mask;
};
Bit bit_of(int sig) {
  const auto index = static_cast<unsigned>(sig - 1);
  return {index / kWordBits * sizeof(unsigned long), 1UL << (index % kWordBits)};
}

bool has_signal(const sigset_t& set, int sig) {
  const Bit bit = bit_of(sig);
  unsigned long word = 0;
  std::memcpy(&word, reinterpret_cast<const char*>(&set) + bit.offset, sizeof word);
  return (word & bit.mask) != 0;
}

void add_signal(sigset_t& set, int sig) {
  const Bit bit = bit_of(sig);
  char* at = reinterpret_cast<char*>(&set) + bit.offset;
  unsigned long word = 0;
  std::memcpy(&word, at, sizeof word);
  word |= bit.mask;
  std::memcpy(at, &word, sizeof word);
}

// Whether sig has its default action now (SIG_DFL is 0 on Linux). The
// kernel's sigaction begins with the handler on every processor but MIPS's.
bool has_default_action(int sig) {
  struct {
    void* handler;
    unsigned long rest[8];
  } action{};
  return syscall(SYS_rt_sigaction, sig, nullptr, &action, kKernelSetBytes) == 0 &&
         action.handler == nullptr;
}
#endif

// sigprocmask, with nothing left out.
void mask_signals(int how, const sigset_t* set, sigset_t* old) {
#ifdef SORT3_KERNEL_REALTIME_SIGNALS
  if (old != nullptr) sigemptyset(old);
  syscall(SYS_rt_sigprocmask, how, set, old, kKernelSetBytes);
#else
  sigprocmask(how, set, old);
#endif
}

// What an ending signal puts back before it ends the program, while
// catch_endings is in force.
void (*volatile put_back)() = nullptr;

// The handler of the ending signals. SA_RESETHAND has put back the default
// action; the signal, blocked while its handler runs, is let through once
// raised, and ends the program here.
void put_back_and_end(int sig) {
  const int saved_errno = errno;
  if (put_back != nullptr) put_back();
  errno = saved_errno;
  raise(sig);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, sig);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
}

void set_handler(int sig, void (*handler)(int), int flags) {
  struct sigaction act {};
  act.sa_handler = handler;
  act.sa_flags = flags;
  sigemptyset(&act.sa_mask);
  for (int ending : kEndingSignals) sigaddset(&act.sa_mask, ending);
  sigaction(sig, &act, nullptr);
}

// Takes over sig, unless the program was started to ignore it (or has taken
// it over already: one signal may have two names).
void catch_signal(int sig, void (*handler)(int), int flags) {
  if (sig <= 0 || sig >= kSignalSlots || caught[sig]) return;
  sigaction(sig, nullptr, &saved_actions[sig]);
  caught[sig] = saved_actions[sig].sa_handler != SIG_IGN;
  if (caught[sig]) set_handler(sig, handler, flags);
}

// ---- The signals the C library keeps (Linux) --------------------------------

// The signals that the C library keeps, blocked for the wait and watched
// through `fd` (-1: none, or no descriptor to spare; then the wait looks at
// what is pending every kPendingLookMs), and the mask for the wait: as it
// was, those signals held.
struct KeptSignals {
  sigset_t set;
  sigset_t waiting;
  bool any = false;
  int fd = -1;
};

constexpr int kPendingLookMs = 50;

// Those of the kept signals that would end the program now: not blocked, not
// ignored, not handled. Blocks them, and opens their signalfd where a
// descriptor is free.
KeptSignals hold_kept_signals(const sigset_t& open) {
  KeptSignals kept{};
  sigemptyset(&kept.set);
  kept.waiting = open;
#ifdef SORT3_KERNEL_REALTIME_SIGNALS
  for (int sig = kFirstKernelRealtime; sig < SIGRTMIN; ++sig) {
    if (has_signal(open, sig) || !has_default_action(sig)) continue;
    add_signal(kept.set, sig);
    add_signal(kept.waiting, sig);
    kept.any = true;
  }
  if (!kept.any) return kept;
  mask_signals(SIG_BLOCK, &kept.set, nullptr);
  kept.fd = signalfd(-1, &kept.set, SFD_CLOEXEC | SFD_NONBLOCK);
#endif
  return kept;
}

// Whether one of the kept signals is pending, for a wait with no signalfd.
bool kept_signal_pending(const KeptSignals& kept) {
#ifdef SORT3_KERNEL_REALTIME_SIGNALS
  sigset_t pending;
  sigemptyset(&pending);
  if (syscall(SYS_rt_sigpending, &pending, kKernelSetBytes) != 0) return false;
  for (int sig = kFirstKernelRealtime; sig < SIGRTMIN; ++sig) {
    if (has_signal(kept.set, sig) && has_signal(pending, sig)) return true;
  }
#else
  static_cast<void>(kept);
#endif
  return false;
}

// ---- The pause's wait for a key -------------------------------------------

termios saved_modes;  // the terminal as it was when the wait began

volatile sig_atomic_t stop_requested = 0;
volatile sig_atomic_t continued = 0;

// Puts the terminal's modes back. From a background process group (a job
// stopped, then killed) tcsetattr would raise SIGTTOU and stop the program
// once more, so that signal is ignored around the call. Safe in a handler.
void restore_modes() {
  const int saved_errno = errno;
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTTOU, &ignore, &previous);
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
  sigaction(SIGTTOU, &previous, nullptr);
  errno = saved_errno;
}

void note_stop(int) {
  stop_requested = 1;
}

void note_continue(int) {
  continued = 1;
}

// Ctrl+Z: the modes go back, then the program stops as it would have without
// us. `open` is the signal mask to stop under, so that an ending signal sent
// meanwhile (the shell's kill of a stopped job) is taken as soon as the
// program continues. Returns whether it stopped: the kernel discards the stop
// where no shell could continue the program (it was started as the first
// process of a terminal, as by `xterm -e`, and its process group is
// orphaned).
bool stop_here(const sigset_t& open) {
  restore_modes();
  signal(SIGTSTP, SIG_DFL);
  continued = 0;
  sigset_t closed;
  mask_signals(SIG_SETMASK, &open, &closed);
  raise(SIGTSTP);
  mask_signals(SIG_SETMASK, &closed, nullptr);
  set_handler(SIGTSTP, note_stop, 0);
  return continued || !caught[SIGCONT];
}

// The rest of a burst (a paste, an input method's phrase) comes with the key
// or a moment after it; it is read and dropped until input has been quiet for
// 50 ms. A stream that never pauses is cut off after about a second.
void drop_the_rest_of_the_burst() {
  for (int i = 0; i < 20; ++i) {
    if (wait_for_input(50) <= 0) return;
    char bytes[256];
    if (read(STDIN_FILENO, bytes, sizeof bytes) <= 0) return;
  }
}

// A kept signal has come: the modes go back and it is let through, which ends
// the program. Should it not (its action changed meanwhile), it is taken and
// the wait goes on.
void end_by_kept_signal(const sigset_t& open, const KeptSignals& kept) {
  restore_modes();
  sigset_t closed;
  mask_signals(SIG_SETMASK, &open, &closed);
  mask_signals(SIG_SETMASK, &closed, nullptr);
#ifdef SORT3_KERNEL_REALTIME_SIGNALS
  signalfd_siginfo taken[4];
  while (kept.fd >= 0 && read(kept.fd, taken, sizeof taken) > 0) {
  }
#else
  static_cast<void>(kept);
#endif
}

// Waits until a key has been read, or input has ended.
void read_one_key(const termios& keys, void (*show)(), const sigset_t& open,
                  const KeptSignals& kept) {
  const sigset_t& waiting = kept.waiting;
  // Without a signalfd, the kept signals are looked for between waits.
  const int timeout_ms = kept.any && kept.fd < 0 ? kPendingLookMs : -1;
  bool modes_set = false;
  bool shown = false;
  for (;;) {
    if (stop_requested) {
      stop_requested = 0;
      modes_set = false;
      if (stop_here(waiting)) shown = false;  // else the wait goes on as it was
    }
    if (!modes_set) {
      // From the background this stops the program (SIGTTOU) until it is
      // back in the foreground.
      if (tcsetattr(STDIN_FILENO, TCSANOW, &keys) != 0 && errno == EINTR) continue;
      modes_set = true;
    }
    if (!shown) {
      tcflush(STDIN_FILENO, TCIFLUSH);
      show();
      shown = true;
    }
    const int ready = wait_until_ready(STDIN_FILENO, false, kept.fd, timeout_ms, &waiting);
    if (ready == 2 || (timeout_ms >= 0 && kept_signal_pending(kept))) {
      end_by_kept_signal(open, kept);
      modes_set = false;
      continue;
    }
    if (ready <= 0) continue;  // a signal, or time to look again
    char bytes[256];
    const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n > 0) drop_the_rest_of_the_burst();
    return;
  }
}

}  // namespace

void catch_endings(void (*to_put_back)()) {
  put_back = to_put_back;
  // sa_flags is an int; glibc's SA_RESETHAND is an unsigned constant.
  constexpr int kOnce = static_cast<int>(SA_RESETHAND);
  for (int sig : kEndingSignals) catch_signal(sig, put_back_and_end, kOnce);
#ifdef SIGRTMIN
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) catch_signal(sig, put_back_and_end, kOnce);
#endif
}

void release_endings() {
  for (int sig = 1; sig < kSignalSlots; ++sig) {
    if (caught[sig]) sigaction(sig, &saved_actions[sig], nullptr);
    caught[sig] = false;
  }
  put_back = nullptr;
}

int wait_for_input(int timeout_ms, const sigset_t* mask) {
  return wait_until_ready(STDIN_FILENO, false, -1, timeout_ms, mask);
}

bool wait_for_room(int fd) {
  for (;;) {
    if (wait_until_ready(fd, true, -1, -1, nullptr) > 0) return true;
    if (errno != EINTR) return false;
  }
}

bool wait_for_key_on_terminal(void (*show)()) {
  // isatty first: the program has already called it, so redirected input,
  // which stops here, costs no further symbol for the dynamic linker to bind.
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_modes) != 0) return false;
  termios keys = saved_modes;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  keys.c_iflag &= ~static_cast<tcflag_t>(IXON);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;

  sigset_t stop_signal;
  sigemptyset(&stop_signal);
  sigaddset(&stop_signal, SIGTSTP);
  sigset_t open;  // the mask as it was, which the wait lets through
  mask_signals(SIG_BLOCK, &stop_signal, &open);
  catch_endings(restore_modes);
  catch_signal(SIGTSTP, note_stop, 0);
  catch_signal(SIGCONT, note_continue, 0);
  const KeptSignals kept = hold_kept_signals(open);

  read_one_key(keys, show, open, kept);

  tcflush(STDIN_FILENO, TCIFLUSH);
  restore_modes();
  release_endings();
  if (kept.fd >= 0) close(kept.fd);
  // A kept signal that came meanwhile ends the program here.
  mask_signals(SIG_SETMASK, &open, nullptr);
  return true;
}
