// Console layer for Linux and other POSIX systems.
//
// Output: the GBK bytes go out as they are, except to a terminal whose locale
// uses UTF-8, or that has no locale at all, where standard output is replaced
// by a line-buffered stream that converts them with iconv. A write that fails
// (a full disk, a file-size limit, a reader that has gone) never ends the run.
//
// Pause: /bin/sh has no "pause" command, so the program carries it out itself,
// with no shell: it shows the message, waits for one key on a terminal
// (terminal_wait_posix.cpp) or for one more byte of redirected input, then
// ends the line.

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "locale_name.h"
#include "stream_posix.h"
#include "terminal_wait_posix.h"

namespace {

// 请按任意键继续. . . (press any key to continue . . .)
constexpr char kPauseText[] = "\xC7\xEB\xB0\xB4\xC8\xCE\xD2\xE2\xBC\xFC\xBC\xCC\xD0\xF8. . .";

// Writes all of data to fd; gives up silently when the file cannot take it.
bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// ---- UTF-8 terminals ------------------------------------------------------

iconv_t gbk_to_utf8 = reinterpret_cast<iconv_t>(-1);

// The write function of the converting stream. A byte that is not GBK, or a
// lead byte cut off at the end of a buffer (a line longer than the stream's
// buffer), goes out as it is.
ssize_t write_converted(const char* data, size_t size) {
  char* in = const_cast<char*>(data);
  size_t in_left = size;
  bool written = true;
  while (in_left > 0 && written) {
    char out[512];
    char* out_end = out;
    size_t out_left = sizeof out;
    const size_t r = iconv(gbk_to_utf8, &in, &in_left, &out_end, &out_left);
    const bool stuck = r == static_cast<size_t>(-1) && errno != E2BIG;
    written = write_all(STDOUT_FILENO, out, static_cast<size_t>(out_end - out));
    if (stuck && written) {
      written = write_all(STDOUT_FILENO, in, 1);
      ++in;
      --in_left;
      iconv(gbk_to_utf8, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return written ? static_cast<ssize_t>(size) : -1;
}

// With no locale named at all (a container's shell, env -i), the terminal is
// taken to read UTF-8, as today's terminals do; whoever names C or POSIX gets
// the bytes. A locale that is named but not installed here (one forwarded by
// ssh, say) cannot be loaded; the codeset its name states still tells what
// the terminal reads.
bool locale_uses_utf8() {
  const char* name = ctype_locale_name();
  if (name == nullptr) return true;
  if (std::setlocale(LC_CTYPE, "") == nullptr) return names_utf8(name);
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

constexpr StreamFunctions kConverting{nullptr, write_converted};

void convert_output_to_utf8() {
  gbk_to_utf8 = iconv_open("UTF-8", "GBK");
  if (gbk_to_utf8 == reinterpret_cast<iconv_t>(-1)) return;
  FILE* converted = open_stream(kConverting, "w");
  if (converted == nullptr) return;
  std::setvbuf(converted, nullptr, _IOLBF, BUFSIZ);
  stdout = converted;
}

// ---- Input ----------------------------------------------------------------

// Reads standard input, waiting where it is non-blocking. A terminal left
// non-blocking by an earlier program would make every read fail at once;
// standard input is then replaced by a stream that reads with this.
ssize_t read_waiting(char* buffer, size_t size) {
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buffer, size);
    if (n >= 0 || (errno != EAGAIN && errno != EINTR)) return n;
    wait_for_input(-1);
  }
}

constexpr StreamFunctions kWaiting{read_waiting, nullptr};

void make_terminal_input_wait() {
  const int flags = fcntl(STDIN_FILENO, F_GETFL);
  if (flags < 0 || (flags & O_NONBLOCK) == 0) return;
  FILE* waiting = open_stream(kWaiting, "r");
  if (waiting != nullptr) stdin = waiting;
}

// ---- The pause ------------------------------------------------------------

void show_pause_text() {
  std::fputs(kPauseText, stdout);
  std::fflush(stdout);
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
  // A reader that has gone away, or a file-size limit, makes a write fail
  // rather than end the run.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  if (isatty(STDIN_FILENO)) make_terminal_input_wait();
  if (isatty(STDOUT_FILENO) && locale_uses_utf8()) convert_output_to_utf8();
}

void console_flush() {
  std::fflush(stdout);
}

void console_pause() {
  console_flush();
  if (!wait_for_key_on_terminal(show_pause_text)) wait_for_byte();
  std::printf("\n");
  std::fflush(stdout);
}
