// Console layer for Linux and other POSIX systems.
//
// Output: the GBK bytes go out as they are, except to a terminal whose locale
// uses UTF-8, or that has no locale at all. There standard output becomes a
// pipe of the program's own, and each console_flush passes what the pipe holds
// on to the terminal, converted with iconv (gbk_to_utf8.h): a character that
// a flush cuts in two reaches the terminal whole, with the next flush. An
// output left non-blocking by whoever handed it on (a terminal, a pipe, a
// socket) goes through such a pipe too, unconverted where GBK is wanted, so
// that the program's own writes can wait for room: a terminal held with
// Ctrl+S, or a reader that is slow, gets every byte, and the description that
// the program shares keeps its flags. The streams stay the C library's own:
// stdin and stdout are never replaced, which no C library has to allow. A
// write that fails (a full disk, a file-size limit, a reader that has gone)
// never ends the run.
//
// Input: a terminal, pipe or FIFO left non-blocking by an earlier program is
// opened again, blocking, for this process alone (a terminal by its name, a
// pipe or FIFO on Linux through /proc). Where nothing can be opened again (a
// socket, a pipe on another system), the description itself is made blocking
// for the read and its flag put back once the read is over, or before a
// signal ends the program during it.
//
// A standard descriptor that the parent closed (`sort3 <&-`, a service with
// no output) is opened on /dev/null before anything else, as programs that
// run from scripts do: otherwise the first descriptor the program makes for
// itself would take its number, and the pause would wait on the program's
// own pipe. Closed input is then input that ends at once.
//
// Pause: /bin/sh has no "pause" command, so the program carries it out itself,
// with no shell: it shows the message, waits for one key on a terminal
// (terminal_wait_posix.cpp) or for one more byte of redirected input, then
// ends the line.

#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "gbk_to_utf8.h"
#include "locale_name.h"
#include "terminal_wait_posix.h"
#include "texts.h"

namespace {

constexpr char kPauseText[] = PAUSE_TEXT;

// Writes all of data to fd, waiting for room where fd is non-blocking; gives
// up silently when the file cannot take it.
bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_for_room(fd)) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool is_nonblocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_NONBLOCK) != 0;
}

// ---- Output through the program's own pipe ---------------------------------

int destination = -1;  // the real output, where standard output is the pipe below
int pending = -1;      // the pipe's other end: what the program wrote, not yet passed on
bool converting = false;

void write_to_destination(void*, const char* data, size_t size) {
  write_all(destination, data, size);
}
GbkToUtf8 to_terminal(write_to_destination, nullptr);

// Everything the pipe holds, to the real output. The pipe's end is
// non-blocking: the loop ends when it is empty.
void pass_on_pending() {
  char bytes[1024];
  for (;;) {
    const ssize_t n = read(pending, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (converting) {
      to_terminal.pass(bytes, static_cast<size_t>(n));
    } else {
      write_all(destination, bytes, static_cast<size_t>(n));
    }
  }
}

// With no locale named at all (a container's shell, env -i), the terminal is
// taken to read UTF-8, as today's terminals do; whoever names C or POSIX gets
// the bytes. A codeset that the locale's name states decides by itself: a
// locale forwarded by ssh may not be installed here, and some C libraries
// (musl) load every name and answer UTF-8 for all. A name without one
// (zh_CN) is as the C library has it.
bool locale_uses_utf8() {
  const char* name = ctype_locale_name();
  if (name == nullptr) return true;
  if (states_codeset(name)) return names_utf8(name);
  return std::setlocale(LC_CTYPE, "") != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// Standard output becomes a pipe that console_flush empties to the real
// output, converted to UTF-8 or not. Its writing end is non-blocking too, so
// that no write can ever wait for a reader that is the program itself; the
// pipe holds far more than the texts written between two flushes.
void relay_output(bool to_utf8) {
  int ends[2];
  if (pipe(ends) != 0) return;
  destination = dup(STDOUT_FILENO);
  if (destination < 0 || dup2(ends[1], STDOUT_FILENO) < 0) {
    close(ends[0]);
    close(ends[1]);
    if (destination >= 0) close(destination);
    destination = -1;
    return;
  }
  close(ends[1]);
  pending = ends[0];
  converting = to_utf8;
  fcntl(pending, F_SETFL, fcntl(pending, F_GETFL) | O_NONBLOCK);
  fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
}

// ---- Input ----------------------------------------------------------------

int input_flags_to_put_back = -1;  // the shared description's flags, where they were changed

// Safe in a signal handler.
void put_back_input_flags() {
  if (input_flags_to_put_back >= 0) fcntl(STDIN_FILENO, F_SETFL, input_flags_to_put_back);
}

// A new, blocking, description of what standard input is, or -1: a terminal
// by its name; a pipe or FIFO on Linux through /proc (opened non-blocking, so
// that a FIFO with no writer left cannot hold the open, then made blocking).
// A file keeps its description: a new one would start at its beginning.
int reopen_input(const struct stat& input) {
  if (isatty(STDIN_FILENO)) {
    const char* name = ttyname(STDIN_FILENO);
    return name != nullptr ? open(name, O_RDONLY | O_NOCTTY) : -1;
  }
#ifdef __linux__
  if (S_ISFIFO(input.st_mode)) {
    const int fd = open("/proc/self/fd/0", O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0) return fd;
    if (fd >= 0) close(fd);
  }
#endif
  static_cast<void>(input);
  return -1;
}

// Input left non-blocking by an earlier program or a parent would make the
// read take "no input yet" for its end, and the numbers that come later would
// be lost. The flag belongs to an open file description that the program
// shares, so it is left as it is there where possible: standard input becomes
// a new, blocking, description of the same terminal, pipe or FIFO. Otherwise
// (a socket; a pipe where no system interface opens it again) the shared
// description waits for the run, and gets its flag back at the end.
void make_input_wait() {
  const int flags = fcntl(STDIN_FILENO, F_GETFL);
  struct stat input {};
  if (flags < 0 || (flags & O_NONBLOCK) == 0 || fstat(STDIN_FILENO, &input) != 0 ||
      S_ISREG(input.st_mode)) {
    return;
  }
  const int reopened = reopen_input(input);
  if (reopened >= 0) {
    dup2(reopened, STDIN_FILENO);
    close(reopened);
  } else {
    // Handlers first: no signal may come between the change and them.
    input_flags_to_put_back = flags;
    catch_endings(put_back_input_flags);
    if (fcntl(STDIN_FILENO, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      release_endings();
      input_flags_to_put_back = -1;
    }
  }
}

// The read is over: the shared description gets its flag back. The pause
// waits for input on it as it is.
void end_input_wait() {
  if (input_flags_to_put_back < 0) return;
  put_back_input_flags();
  release_endings();
  input_flags_to_put_back = -1;
}

// Opens /dev/null on each of standard input, output and error that is
// closed.
void open_missing_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number: fd itself, as the ones below it are open.
    const int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

// Reads standard input, waiting where it is non-blocking (a pipe left so).
ssize_t read_waiting(char* buffer, size_t size) {
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buffer, size);
    if (n >= 0 || (errno != EAGAIN && errno != EINTR)) return n;
    if (wait_for_input(-1) < 0 && errno != EINTR) return n;
  }
}

// ---- The pause ------------------------------------------------------------

void show_pause_text() {
  std::fputs(kPauseText, stdout);
  console_flush();
}

// Redirected input: one more byte than the program has taken in so far (the
// C library reads ahead in blocks, so this is the first byte past its
// buffer, not past the third number); end of input ends the wait.
void wait_for_byte() {
  show_pause_text();
  char byte;
  read_waiting(&byte, 1);
}

}  // namespace

void console_open() {
  open_missing_standard_descriptors();
  // A reader that has gone away, or a file-size limit, makes a write fail
  // rather than end the run.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  make_input_wait();
  const bool to_utf8 = isatty(STDOUT_FILENO) && locale_uses_utf8() && to_terminal.open();
  if (to_utf8 || is_nonblocking(STDOUT_FILENO)) relay_output(to_utf8);
}

void console_flush() {
  std::fflush(stdout);
  if (destination >= 0) pass_on_pending();
}

void console_pause() {
  end_input_wait();
  console_flush();
  if (!wait_for_key_on_terminal(show_pause_text)) wait_for_byte();
  std::printf("\n");
  console_flush();
  // The end of the output: a character's first byte whose rest never came.
  if (converting) to_terminal.finish();
}
