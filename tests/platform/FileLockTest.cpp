// The exclusive lock that keeps a second copy of the tool off the drives.
#include "platform/FileLock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Machine.h"
#include "support/TestLogFile.h"

namespace flox::platform {
namespace {

TEST(FileLock, OneHolderAtATimeAndTheLockIsFreeAgainWhenItsHolderLetsGo) {
  const flox::testing::TestLogFile folder;
  const std::wstring path = folder.path().wstring() + L".lock";
  FileLock first;
  FileLock second;
  EXPECT_EQ(first.Acquire(path), FileLock::Outcome::Held);
  EXPECT_EQ(second.Acquire(path), FileLock::Outcome::HeldElsewhere);
  EXPECT_FALSE(second.held());

  std::wstring problem;
  FileLock third;
  EXPECT_FALSE(LockDrivesWithFile(third, path, problem));
  EXPECT_EQ(problem, L"Another copy of the update tool is working on these drives. Wait until it has finished, "
                     L"then start it again.");

  first.Release();
  EXPECT_EQ(second.Acquire(path), FileLock::Outcome::Held);
}

TEST(FileLock, ALockFileThatCannotBeMadeKeepsNobodyOutButIsToldToTheUser) {
  const flox::testing::TestLogFile folder;
  const std::wstring path = (folder.path().parent_path() / "missing" / "flox.lock").wstring();
  FileLock lock;
  EXPECT_EQ(lock.Acquire(path), FileLock::Outcome::CannotOpen);
  std::wstring problem;
  EXPECT_TRUE(LockDrivesWithFile(lock, path, problem));
  EXPECT_NE(problem.find(L"cannot be made"), std::wstring::npos);
  EXPECT_NE(problem.find(path), std::wstring::npos);
}

// However a file is reached (a link, a path through ".."), its lock is one; another file's
// is another.
TEST(FileLock, TheLockOfAFileIsNamedAfterTheFileNotAfterThePathThatReachesIt) {
  namespace fs = std::filesystem;
  const flox::testing::TestLogFile file;
  const fs::path folder = file.path().parent_path();
  std::ofstream(folder / "machine.json") << "{}";
  std::ofstream(folder / "other.json") << "{}";
  fs::create_symlink(folder / "machine.json", folder / "link.json");
  fs::create_directory(folder / "sub");

  const auto lock = LockFileForFile((folder / "machine.json").wstring());
  ASSERT_TRUE(lock.has_value());
  EXPECT_TRUE(lock->starts_with(LockFolder() + L"/flox-machine-"));
  EXPECT_EQ(LockFileForFile((folder / "link.json").wstring()), lock);
  EXPECT_EQ(LockFileForFile((folder / "sub" / ".." / "machine.json").wstring()), lock);
  EXPECT_NE(LockFileForFile((folder / "other.json").wstring()), lock);
  EXPECT_FALSE(LockFileForFile((folder / "missing.json").wstring()).has_value());
}

// Without /run/lock (a minimal image, an initramfs shell) the next folder that exists serves.
TEST(FileLock, TheLockFolderIsTheFirstCandidateThatExists) {
  const flox::testing::TestLogFile file;
  const std::wstring folder = file.path().parent_path().wstring();
  const std::wstring plainFile = (file.path().parent_path() / "not-a-folder").wstring();
  std::ofstream(file.path().parent_path() / "not-a-folder") << "x";
  const std::wstring_view candidates[] = {L"/no/such/lock/folder", plainFile, folder, L"/tmp"};
  EXPECT_EQ(LockFolder(candidates), folder);
}

}  // namespace
}  // namespace flox::platform
