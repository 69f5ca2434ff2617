// A case's set-up, checked: each system call that a test helper makes to set
// a case up either works or throws SetupFailed, which GoogleTest reports as
// the case's failure ("C++ exception ... thrown in the test body") with the
// step that failed. A failed set-up never passes, and is never taken for
// something the program did.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

struct SetupFailed : std::runtime_error {
  explicit SetupFailed(const std::string& step)
      : std::runtime_error("the case's set-up failed: " + step) {}
};

// Throws SetupFailed unless `ok`, naming the step and errno's reason.
inline void setup_step(bool ok, const std::string& step) {
  if (!ok) throw SetupFailed(step + ": " + std::strerror(errno));
}

// The value of an environment variable the case needs.
inline std::string required_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) throw SetupFailed(std::string(name) + " is not set");
  return value;
}

// The highest descriptor number this process may have, plus one.
inline int descriptor_limit() {
  const long most = sysconf(_SC_OPEN_MAX);
  return most > 0 && most < (1L << 20) ? static_cast<int>(most) : (1 << 20);
}

// Closes every descriptor from `first` on, but `kept`. (In a forked child
// before its exec.)
inline void close_from(int first, int kept = -1) {
#if defined(__linux__) && defined(SYS_close_range)
  // Linux 5.9 and later, in two calls, around `kept`.
  const auto last_before = static_cast<unsigned>(kept > first ? kept - 1 : -1);
  const auto after = static_cast<unsigned>(kept >= first ? kept + 1 : first);
  if ((kept <= first || syscall(SYS_close_range, first, last_before, 0) == 0) &&
      syscall(SYS_close_range, after, ~0U, 0) == 0) {
    return;
  }
#endif
  const int limit = descriptor_limit();
  for (int fd = first; fd < limit; ++fd) {
    if (fd != kept) close(fd);
  }
}

// Holds descriptors 3 up to `highest` open on /dev/null, the limit of open
// files raised for them where it is lower (to 4,096, as `ulimit -n 4096`
// does, or further): as a parent with a raised limit hands on a table whose
// low numbers are taken, and room above them. False where that cannot be
// done. (In a forked child before its exec.)
inline bool hold_descriptors_up_to(int highest) {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return false;
  const rlim_t wanted = static_cast<rlim_t>(highest < 4032 ? 4096 : highest + 64);
  if (files.rlim_cur < wanted) {
    files.rlim_cur = wanted;
    if (files.rlim_max < files.rlim_cur) files.rlim_max = files.rlim_cur;
    if (setrlimit(RLIMIT_NOFILE, &files) != 0) return false;
  }
  const int null = open("/dev/null", O_RDONLY);
  if (null < 0) return false;
  for (int fd = 3; fd <= highest; ++fd) {
    if (fd != null && fcntl(fd, F_GETFD) < 0 && dup2(null, fd) != fd) return false;
  }
  return true;
}

// A forked child's set-up, up to the exec that ends it: a step that fails is
// written to a pipe that the exec closes, and the child ends; the parent
// reads the pipe to its end, and throws what the child wrote.
class ChildSetup {
 public:
  ChildSetup() {
    setup_step(pipe(ends_) == 0, "pipe");
    fcntl(ends_[1], F_SETFD, FD_CLOEXEC);
  }
  ~ChildSetup() {
    for (int fd : ends_) {
      if (fd >= 0) close(fd);
    }
  }
  ChildSetup(const ChildSetup&) = delete;
  ChildSetup& operator=(const ChildSetup&) = delete;

  // In the child: closes what it inherited above standard error but its own
  // end, so that the program gets nothing of the test's.
  void close_inherited() const { close_from(3, ends_[1]); }

  // In the child: the end that reports its set-up, which the exec closes.
  int own_end() const { return ends_[1]; }

  // In the child: unless `ok`, reports the step and ends the child.
  void check(bool ok, const char* step) const {
    if (ok) return;
    const std::string report = std::string(step) + ": " + std::strerror(errno);
    [[maybe_unused]] const ssize_t n = write(ends_[1], report.data(), report.size());
    _exit(127);
  }

  // In the parent, after the fork: the child's report, empty once the child
  // has reached its exec.
  std::string report() {
    close(ends_[1]);
    ends_[1] = -1;
    std::string report;
    char buffer[256];
    for (ssize_t n; (n = read(ends_[0], buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      report.append(buffer, static_cast<std::size_t>(n));
    }
    return report;
  }

 private:
  int ends_[2] = {-1, -1};
};
