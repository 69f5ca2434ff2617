// Output that cannot be written changes nothing about how a run ends.

#include <gtest/gtest.h>

#include "case_name.h"
#include "run_program.h"

struct FaultCase {
  const char* name;
  Stdout out;
};

namespace {

class UnwritableOutput : public testing::TestWithParam<FaultCase> {};

TEST_P(UnwritableOutput, RunStillEndsWithZeroAndNoComplaint) {
  // /dev/full is missing on some systems; the disk_full case is then skipped, not failed.
  if (!can_provide(GetParam().out)) GTEST_SKIP() << "this platform has no such output";
  Launch launch;
  launch.input = "3 1 2\n";
  launch.out = GetParam().out;
  const Outcome run = run_program(launch);
  // The child starts with the default action for SIGPIPE, so with reader_gone a program that did
  // nothing about that signal would be killed and exited be false. Going past the file-size limit
  // raises SIGXFSZ, which kills by default too.
  EXPECT_TRUE(run.exited) << "ended by a signal or hung";
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(Outputs, UnwritableOutput,
                         testing::Values(FaultCase{"closed", Stdout::closed},
                                         FaultCase{"disk_full", Stdout::full},
                                         FaultCase{"reader_gone", Stdout::broken_pipe},
                                         FaultCase{"file_size_limit", Stdout::size_limit}),
                         CaseName());

}  // namespace
