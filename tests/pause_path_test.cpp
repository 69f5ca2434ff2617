// The pause runs no program of the environment's choosing.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "run_program.h"
#include "setup.h"

namespace {

// A folder of the case's own, removed with the files named at its making
// however the case ends (a failed step throws).
class OwnFolder {
 public:
  explicit OwnFolder(std::vector<std::string> files) : files_(std::move(files)) {
    char name[] = "/tmp/sort3-path-XXXXXX";
    setup_step(mkdtemp(name) != nullptr, "mkdtemp");
    path_ = name;
  }
  ~OwnFolder() {
    for (const std::string& file : files_) unlink((path_ + "/" + file).c_str());
    rmdir(path_.c_str());
  }
  OwnFolder(const OwnFolder&) = delete;
  OwnFolder& operator=(const OwnFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::vector<std::string> files_;
  std::string path_;
};

TEST(Pause, DoesNotRunAProgramNamedPauseFromPath) {
  const std::string path = required_env("PATH");
  const OwnFolder folder({"ran", "pause"});
  const std::string& dir = folder.path();
  const std::string marker = dir + "/ran";
  const std::string fake = dir + "/pause";
  {
    std::ofstream script(fake);
    script << "#!/bin/sh\ntouch '" << marker << "'\necho fake pause\n";
  }
  ASSERT_EQ(chmod(fake.c_str(), 0755), 0);

  Launch launch;
  launch.input = "3 1 2\n";
  launch.extra_env = {"PATH=" + dir + ":" + path};
  const Outcome run = run_program(launch);

  EXPECT_EQ(access(marker.c_str(), F_OK), -1) << "the program named pause was run";
  EXPECT_EQ(run.out.find("fake pause"), std::string::npos);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
}

}  // namespace
