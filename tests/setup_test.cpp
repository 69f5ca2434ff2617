// The forked child's set-up of the tests that run the program (setup.h): what
// the child inherits above standard error is closed before the exec, and a
// step that fails in the child reaches the parent as the case's failure.

#include "setup.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// Forks a child that runs BODY with the set-up and then ends with 0 (an
// exec's place); returns the parent's report of the child's set-up.
template <typename Body>
std::string child_report(Body body) {
  ChildSetup setup;
  const pid_t pid = fork();
  setup_step(pid >= 0, "fork");
  if (pid == 0) {
    body(setup);
    _exit(0);
  }
  std::string report = setup.report();
  int status = 0;
  waitpid(pid, &status, 0);
  return report;
}

}  // namespace

TEST(ChildSetup, ClosesWhatTheChildInheritsAboveStandardError) {
  // Descriptors the test holds open, without close-on-exec: the lowest free
  // ones above standard error, as a test's pipes are, and the highest it may
  // have, as a parent with a raised limit holds. Whatever else the test was
  // handed (ctest's log, as descriptor 3) must go too.
  int held[2];
  ASSERT_EQ(pipe(held), 0);
  const int highest = descriptor_limit() - 1;
  ASSERT_EQ(dup2(held[0], highest), highest);
  const std::string report = child_report([&](const ChildSetup& setup) {
    setup.close_inherited();
    for (int fd = 3; fd <= highest; ++fd) {
      if (fd == setup.own_end()) continue;
      setup.check(fcntl(fd, F_GETFD) == -1 && errno == EBADF,
                  ("descriptor " + std::to_string(fd) + " still open").c_str());
    }
  });
  close(held[0]);
  close(held[1]);
  close(highest);
  EXPECT_EQ(report, "");
}

TEST(ChildSetup, AStepThatFailsInTheChildReachesTheParent) {
  const std::string report = child_report([](const ChildSetup& setup) {
    errno = ENOENT;
    setup.check(false, "a step planted to fail");
  });
  EXPECT_EQ(report.rfind("a step planted to fail: ", 0), 0U) << report;
}
