// The pause runs no program of the environment's choosing.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "run_program.h"
#include "setup.h"

namespace {

TEST(Pause, DoesNotRunAProgramNamedPauseFromPath) {
  char dir_template[] = "/tmp/sort3-path-XXXXXX";
  setup_step(mkdtemp(dir_template) != nullptr, "mkdtemp");
  const std::string dir = dir_template;
  const std::string marker = dir + "/ran";
  const std::string fake = dir + "/pause";
  {
    std::ofstream script(fake);
    script << "#!/bin/sh\ntouch '" << marker << "'\necho fake pause\n";
  }
  ASSERT_EQ(chmod(fake.c_str(), 0755), 0);

  Launch launch;
  launch.input = "3 1 2\n";
  launch.extra_env = {"PATH=" + dir + ":" + required_env("PATH")};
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
