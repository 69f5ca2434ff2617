// Console layer for Linux and other POSIX systems.
//
// Output: the GBK bytes go out as they are, except to a terminal whose locale
// uses UTF-8, where standard output is replaced by a line-buffered stream that
// converts them with iconv.
//
// Pause: /bin/sh has no "pause" command, so the program carries it out itself,
// with no shell: it shows the message, waits for one key on a terminal or for
// one byte of redirected input, then ends the line.

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "console.h"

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
ssize_t write_converted(void*, const char* data, size_t size) {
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

bool locale_uses_utf8() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

void convert_output_to_utf8() {
  gbk_to_utf8 = iconv_open("UTF-8", "GBK");
  if (gbk_to_utf8 == reinterpret_cast<iconv_t>(-1)) return;
  cookie_io_functions_t io{};
  io.write = write_converted;
  FILE* converted = fopencookie(nullptr, "w", io);
  if (converted == nullptr) return;
  std::setvbuf(converted, nullptr, _IOLBF, BUFSIZ);
  stdout = converted;
}

// ---- Waiting at the pause -------------------------------------------------

termios saved_modes;
constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr int kEndingCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
struct sigaction saved_actions[kEndingCount];

// Puts the terminal back as it was, then lets the signal end the program the
// way it would have without us (the handler was installed with SA_RESETHAND).
void restore_and_end(int sig) {
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
  raise(sig);
}

void catch_ending_signals() {
  struct sigaction act {};
  act.sa_handler = restore_and_end;
  act.sa_flags = SA_RESETHAND;
  sigemptyset(&act.sa_mask);
  for (int sig : kEndingSignals) sigaddset(&act.sa_mask, sig);
  for (int i = 0; i < kEndingCount; ++i) {
    sigaction(kEndingSignals[i], nullptr, &saved_actions[i]);
    // A signal the program was started to ignore stays ignored.
    if (saved_actions[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &act, nullptr);
  }
}

void release_ending_signals() {
  for (int i = 0; i < kEndingCount; ++i) sigaction(kEndingSignals[i], &saved_actions[i], nullptr);
}

void show_pause_text() {
  std::fputs(kPauseText, stdout);
  std::fflush(stdout);
}

// Redirected input: one byte past what the read took from the file, as the
// command interpreter would take it; end of input ends the wait.
void wait_for_byte() {
  show_pause_text();
  char byte;
  while (read(STDIN_FILENO, &byte, 1) < 0 && errno == EINTR) {
  }
}

// One key, read from the terminal itself: the line feed that ended the numbers
// sits in stdio's buffer and does not count.
void wait_for_key() {
  if (tcgetattr(STDIN_FILENO, &saved_modes) != 0) return wait_for_byte();
  termios raw = saved_modes;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  catch_ending_signals();
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  show_pause_text();
  char key[16];  // one read takes the whole of a multi-byte key
  while (read(STDIN_FILENO, key, sizeof key) < 0 && errno == EINTR) {
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
  release_ending_signals();
}

}  // namespace

void console_open() {
  // A reader that has gone away must not end the run.
  std::signal(SIGPIPE, SIG_IGN);
  if (isatty(STDOUT_FILENO) && locale_uses_utf8()) convert_output_to_utf8();
}

void console_flush() {
  std::fflush(stdout);
}

void console_pause() {
  console_flush();
  if (isatty(STDIN_FILENO)) {
    wait_for_key();
  } else {
    wait_for_byte();
  }
  std::printf("\n");
  std::fflush(stdout);
}
