// Output that cannot be written, and a hostile PATH, change nothing about how a
// run ends.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "case_name.h"
#include "run_program.h"

struct FaultCase {
  const char* name;
  Stdout out;
};

namespace {

class UnwritableOutput : public testing::TestWithParam<FaultCase> {};

TEST_P(UnwritableOutput, RunStillEndsWithZeroAndNoComplaint) {
  Launch launch;
  launch.input = "3 1 2\n";
  launch.out = GetParam().out;
  const Outcome run = run_program(launch);
  EXPECT_TRUE(run.exited) << "ended by a signal or hung";
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(Outputs, UnwritableOutput,
                         testing::Values(FaultCase{"closed", Stdout::closed},
                                         FaultCase{"disk_full", Stdout::full},
                                         FaultCase{"reader_gone", Stdout::broken_pipe}),
                         CaseName());
;

TEST(Pause, DoesNotRunAProgramNamedPauseFromPath) {
  char dir_template[] = "/tmp/sort3-path-XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  const std::string marker = dir + "/ran";
  const std::string fake = dir + "/pause";
  {
    std::ofstream script(fake);
    script << "#!/bin/sh\ntouch '" << marker << "'\necho fake pause\n";
  }
  ASSERT_EQ(chmod(fake.c_str(), 0755), 0);

  Launch launch;
  launch.input = "3 1 2\n";
  launch.extra_env = {"PATH=" + dir + ":" + std::getenv("PATH")};
  const Outcome run = run_program(launch);

  EXPECT_EQ(access(marker.c_str(), F_OK), -1) << "the program named pause was run";
  EXPECT_EQ(run.out.find("fake pause"), std::string::npos);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  unlink(marker.c_str());
  unlink(fake.c_str());
  rmdir(dir.c_str());
}

}  // namespace
