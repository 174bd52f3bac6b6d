// The exclusive lock that keeps a second copy of the tool off the drives.
#include "platform/FileLock.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(problem, kDrivesInUseMessage);

  first.Release();
  EXPECT_EQ(second.Acquire(path), FileLock::Outcome::Held);
}

TEST(FileLock, ALockFileThatCannotBeMadeKeepsNobodyOut) {
  const flox::testing::TestLogFile folder;
  const std::wstring path = (folder.path().parent_path() / "missing" / "flox.lock").wstring();
  FileLock lock;
  EXPECT_EQ(lock.Acquire(path), FileLock::Outcome::CannotOpen);
  std::wstring problem = L"stale";
  EXPECT_TRUE(LockDrivesWithFile(lock, path, problem));
  EXPECT_EQ(problem, L"");
}

}  // namespace
}  // namespace flox::platform
