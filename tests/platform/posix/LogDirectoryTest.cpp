// The log folder of an installed program: made when missing, closed to other users.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/InstalledLocation.h"

namespace flox::platform {
namespace {

// Gives each test a folder named after the process and the test, so that runs side by side do not
// meet in the temporary directory.
class LogDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("flox-log-directory-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::filesystem::path root_;
};

TEST_F(LogDirectory, IsMadeForItsOwnerAndGroupOnlyAndAnExistingOneIsKept) {
  const std::filesystem::path folder = root_ / "flox";
  const mode_t previous = ::umask(0);  // the mode must not rely on a strict umask
  const bool made = MakeLogDirectory(folder.wstring());
  ::umask(previous);
  // Checked only after the umask is restored: a failed ASSERT leaves the test at once, and the
  // umask belongs to the whole process.
  ASSERT_TRUE(made);
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  // The mask drops the file type bits but keeps setuid, setgid and sticky, so none of those may be
  // set either.
  EXPECT_EQ(info.st_mode & 07777, 0750u);

  std::ofstream(folder / "VARNEX.txt") << "earlier line\r\n";
  EXPECT_TRUE(MakeLogDirectory(folder.wstring()));
  EXPECT_TRUE(std::filesystem::exists(folder / "VARNEX.txt"));
}

TEST_F(LogDirectory, AMissingParentOrAFileOfTheSameNameIsAFailure) {
  // Only the last folder of the path may be created, not its parents.
  EXPECT_FALSE(MakeLogDirectory((root_ / "missing" / "flox").wstring()));
  // The temporary stream closes at the end of this statement, so the file is on disk before the
  // next call.
  std::ofstream(root_ / "flox") << "not a folder";
  EXPECT_FALSE(MakeLogDirectory((root_ / "flox").wstring()));
  EXPECT_FALSE(MakeLogDirectory(L""));
}

}  // namespace
}  // namespace flox::platform
