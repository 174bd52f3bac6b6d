// The exclusive lock that keeps a second copy of the tool off the drives.
#include "platform/FileLock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/Machine.h"
#include "platform/TextCodec.h"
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
  EXPECT_EQ(problem,
            L"Another copy of the update tool is working on these drives. Wait until it has finished, "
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
  struct stat info {};
  ASSERT_EQ(::stat((folder / "machine.json").c_str(), &info), 0);
  char name[64];
  std::snprintf(name, sizeof name, "/flox-machine-%llx-%llx.lock", static_cast<unsigned long long>(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  EXPECT_EQ(*lock, LockFolder() + Utf8ToWide(name));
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

// Whatever stands under a lock's name that is not a lock file of this user's (or root's)
// stops the program: it could keep nobody out, and going on would let two runs meet. None
// of them is written through or waited on.
TEST(FileLock, SomethingThatIsNotOurLockFileUnderItsNameStopsTheRun) {
  namespace fs = std::filesystem;
  const flox::testing::TestLogFile file;
  const fs::path folder = file.path().parent_path();
  const fs::path victim = folder / "victim";
  std::ofstream(victim) << "keep";
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"a link to a file", [&](const fs::path& p) { fs::create_symlink(victim, p); }},
      {"a link to nothing", [&](const fs::path& p) { fs::create_symlink(folder / "nothing", p); }},
      {"a FIFO", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); }},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = folder / ("lock" + std::to_string(number++));
    c.make(path);
    FileLock lock;
    EXPECT_EQ(lock.Acquire(path.wstring()), FileLock::Outcome::NotOurs);
    std::wstring problem;
    EXPECT_FALSE(LockDrivesWithFile(lock, path.wstring(), problem));
    EXPECT_NE(problem.find(path.wstring() + L" is not this program's own"), std::wstring::npos);
  }
  EXPECT_FALSE(fs::exists(folder / "nothing"));
  std::ifstream in(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
}

// A lock file goes with its holder; one left by a holder that was killed (the file is
// there, nobody holds it) is taken over.
TEST(FileLock, TheLockFileGoesWithItsHolderAndALeftOneIsTakenOver) {
  const flox::testing::TestLogFile file;
  const std::filesystem::path path = file.path().parent_path() / "flox.lock";
  FileLock lock;
  ASSERT_EQ(lock.Acquire(path.wstring()), FileLock::Outcome::Held);
  EXPECT_TRUE(std::filesystem::exists(path));
  lock.Release();
  EXPECT_FALSE(std::filesystem::exists(path));

  std::ofstream(path) << "";
  ASSERT_EQ(lock.Acquire(path.wstring()), FileLock::Outcome::Held);
  FileLock second;
  EXPECT_EQ(second.Acquire(path.wstring()), FileLock::Outcome::HeldElsewhere);
}

// Run as root, locks live in a folder of the tool's own that only root can write, and a
// lock in a folder others can write, or in a file another user planted, is refused: such
// a user could otherwise keep root's runs out for good, or remove the lock under a run.
TEST(FileLock, AsRootTheLocksLiveWhereOnlyRootCanWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "the lock folder of root's runs needs root";
  namespace fs = std::filesystem;
  const std::wstring folder = LockFolder();
  EXPECT_EQ(folder, L"/run/flox");
  struct stat info {};
  ASSERT_EQ(::lstat(WideToUtf8(folder).c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_uid, 0u);
  EXPECT_EQ(info.st_mode & 07777, 0755u);

  const flox::testing::TestLogFile file;
  const fs::path shared = file.path().parent_path() / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms(01777));
  FileLock lock;
  EXPECT_EQ(lock.Acquire((shared / "flox.lock").wstring()), FileLock::Outcome::NotOurs);
  EXPECT_FALSE(fs::exists(shared / "flox.lock"));

  const fs::path planted = file.path().parent_path() / "planted.lock";
  std::ofstream(planted) << "";
  ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
  // Held by its owner, as a user who wants to keep root out would.
  const int holder = ::open(planted.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  std::wstring problem;
  EXPECT_FALSE(LockDrivesWithFile(lock, planted.wstring(), problem));
  EXPECT_NE(problem.find(L"is not this program's own"), std::wstring::npos);
  ::close(holder);
  EXPECT_EQ(lock.Acquire(planted.wstring()), FileLock::Outcome::NotOurs);
}

}  // namespace
}  // namespace flox::platform
