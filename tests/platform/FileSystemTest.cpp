// Files named by wide paths: a path reaches the operating system as the user gave it, or
// not at all.
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "platform/BoundedFileRead.h"
#include "support/TestLogFile.h"

namespace flox::platform {
namespace {

std::string ContentOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(FileSystem, APathHoldingANulOrTextThatWasNotUtf8CannotBeOpened) {
  const flox::testing::TestLogFile folder;
  const std::wstring directory = folder.path().parent_path().wstring() + kPathSeparator;
  using namespace std::string_literals;
  for (const std::wstring& name : {L"a\0.txt"s, L"a\xFFFD\xFFFD.txt"s, L"a\xD800.txt"s, L""s}) {
    const std::wstring path = name.empty() ? name : directory + name;
    EXPECT_FALSE(FileSystemName(path).has_value());
    EXPECT_FALSE(AppendToSharedFile(path, "line\r\n"));
    EXPECT_FALSE(ReplaceFile(path, "{}"));
    EXPECT_FALSE(FileExists(path));
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(ReadFileOfAtMost(path, 16, bytes), BoundedReadResult::CannotOpen);
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder.path().parent_path()));

  const std::wstring accented = directory + L"caf\u00E9.txt";
  EXPECT_EQ(FileSystemName(accented), folder.path().parent_path().string() + "/caf\xC3\xA9.txt");
  EXPECT_TRUE(AppendToSharedFile(accented, "line\r\n"));
  EXPECT_TRUE(FileExists(accented));
}

TEST(FileSystem, AReplacedFileIsWrittenUnderANameOfItsOwnAndNeverThroughAPlantedLink) {
  const flox::testing::TestLogFile file;
  const std::filesystem::path folder = file.path().parent_path();
  const std::filesystem::path victim = folder / "victim.txt";
  const std::filesystem::path target = folder / "report.json";
  ASSERT_TRUE(AppendToSharedFile(victim.wstring(), "keep"));
  std::filesystem::create_symlink(victim, folder / "report.json.tmp");

  ASSERT_TRUE(ReplaceFile(target.wstring(), "{}"));
  ASSERT_TRUE(ReplaceFile(target.wstring(), "{\"a\": 1}"));

  EXPECT_EQ(ContentOf(victim), "keep");
  EXPECT_EQ(ContentOf(target), "{\"a\": 1}");
  EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all, std::filesystem::perms(0644));
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 3);  // the victim, the link and the report: no temporary file left
}

// Whatever a path names, the whole-file writer never puts a plain file where a device, a
// FIFO, a link or a folder was: a file or nothing is replaced at once, a device or a FIFO
// somebody reads takes the bytes where it is, and everything else is refused untouched.
TEST(FileSystem, TheWholeFileWriterReplacesOnlyFilesAndLeavesEveryOtherNodeWhatItWas) {
  namespace fs = std::filesystem;
  const flox::testing::TestLogFile file;
  const fs::path folder = file.path().parent_path();
  const fs::path plain = folder / "plain.json";
  const fs::path fifo = folder / "fifo";
  std::ofstream(plain) << "old";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The FIFO's reader: opened first and without waiting, so that the write finds it.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const auto readFifo = [reader] {
    char buffer[64] = {};
    const ssize_t got = ::read(reader, buffer, sizeof buffer);
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
  };

  // make: the path to write, made under the fresh name it is given; nothing when this
  // system cannot make it here (a device node needs root).
  using Make = std::function<std::optional<fs::path>(const fs::path&)>;
  const auto made = [](bool ok, const fs::path& p) { return ok ? std::optional<fs::path>(p) : std::nullopt; };
  struct Case {
    const char* what;
    Make make;
    bool written;
    fs::file_type kindAfter;
    std::string contentAfter;  // read through the path, or from the FIFO
  };
  const Case cases[] = {
      {"a regular file", [&](const fs::path& p) { return made(fs::copy_file(plain, p), p); }, true,
       fs::file_type::regular, "{}"},
      {"a missing file", [&](const fs::path& p) { return made(true, p); }, true, fs::file_type::regular, "{}"},
      {"a FIFO with a reader", [&](const fs::path&) { return made(true, fifo); }, true, fs::file_type::fifo, "{}"},
      {"a FIFO nobody reads", [&](const fs::path& p) { return made(::mkfifo(p.c_str(), 0600) == 0, p); }, false,
       fs::file_type::fifo, ""},
      {"a link to a FIFO with a reader", [&](const fs::path& p) { return fs::create_symlink(fifo, p), made(true, p); },
       true, fs::file_type::symlink, "{}"},
      {"a link to a file", [&](const fs::path& p) { return fs::create_symlink(plain, p), made(true, p); }, false,
       fs::file_type::symlink, "old"},
      {"a folder", [&](const fs::path& p) { return made(fs::create_directory(p), p); }, false, fs::file_type::directory,
       ""},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<fs::path> target = c.make(folder / ("target" + std::to_string(number++)));
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(ReplaceFile(target->wstring(), "{}"), c.written);
    EXPECT_EQ(fs::symlink_status(*target).type(), c.kindAfter);
    const bool throughFifo = fs::status(*target).type() == fs::file_type::fifo;
    EXPECT_EQ(throughFifo ? readFifo() : fs::is_directory(*target) ? "" : ContentOf(*target), c.contentAfter);
  }
  ::close(reader);
  EXPECT_EQ(ContentOf(plain), "old");
}

// What only root can set up: a device node of its own, and a link that another user owns
// in a folder root writes into. That user's link leads to a FIFO somebody reads, which a
// link of root's own may reach; from another user it is refused and nothing is written.
TEST(FileSystem, AsRootADeviceTakesTheBytesAndALinkOfAnotherUserIsNeverFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "a device node and another user's link need root";
  namespace fs = std::filesystem;
  const flox::testing::TestLogFile file;
  const fs::path folder = file.path().parent_path();
  const fs::path device = folder / "null";
  const fs::path fifo = folder / "fifo";
  const fs::path link = folder / "link";
  // /dev/null's numbers under a private name: the system's own node is never at stake.
  ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  fs::create_symlink(fifo, link);
  ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);

  EXPECT_TRUE(ReplaceFile(device.wstring(), "{}"));
  EXPECT_EQ(fs::symlink_status(device).type(), fs::file_type::character);
  EXPECT_TRUE(AppendToSharedFile(device.wstring(), "line\r\n"));
  EXPECT_FALSE(ReplaceFile(link.wstring(), "{}"));
  EXPECT_FALSE(AppendToSharedFile(link.wstring(), "line\r\n"));
  char buffer[16] = {};
  EXPECT_LE(::read(reader, buffer, sizeof buffer), 0);  // nothing reached the FIFO
  ASSERT_EQ(::lchown(link.c_str(), 0, 0), 0);
  EXPECT_TRUE(AppendToSharedFile(link.wstring(), "line\r\n"));
  EXPECT_EQ(::read(reader, buffer, sizeof buffer), 6);
  ::close(reader);
}

// The log is appended to by the rule of the whole-file writer: a file is appended to, a
// missing one made, a FIFO somebody reads takes the line, and a link only to such a node;
// never a file made through a link to nothing, a file reached through a link, or a wait on
// a FIFO nobody reads.
TEST(FileSystem, TheLogIsAppendedOnlyWhereTheWholeFileWriterWouldWrite) {
  namespace fs = std::filesystem;
  const flox::testing::TestLogFile file;
  const fs::path folder = file.path().parent_path();
  const fs::path victim = folder / "victim.txt";
  const fs::path fifo = folder / "fifo";
  std::ofstream(victim) << "keep";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    bool written;
    std::string contentAfter;  // read through the path; the FIFO's reader for a FIFO
  };
  const Case cases[] = {
      {"a file", [](const fs::path& p) { std::ofstream(p) << "old\r\n"; }, true, "old\r\nline\r\n"},
      {"nothing", [](const fs::path&) {}, true, "line\r\n"},
      {"a link to nothing", [&](const fs::path& p) { fs::create_symlink(folder / "made-through-link", p); }, false, ""},
      {"a link to a file", [&](const fs::path& p) { fs::create_symlink(victim, p); }, false, "keep"},
      {"a FIFO nobody reads", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); }, false, ""},
      {"a link to a FIFO somebody reads", [&](const fs::path& p) { fs::create_symlink(fifo, p); }, true, "line\r\n"},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, false, ""},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path target = folder / ("log" + std::to_string(number++));
    c.make(target);
    EXPECT_EQ(AppendToSharedFile(target.wstring(), "line\r\n"), c.written);
    std::string content;
    if (fs::status(target).type() == fs::file_type::fifo) {
      char buffer[64] = {};
      const ssize_t got = ::read(reader, buffer, sizeof buffer);
      if (got > 0) content.assign(buffer, static_cast<std::size_t>(got));
    } else if (fs::is_regular_file(target)) {
      content = ContentOf(target);
    }
    EXPECT_EQ(content, c.contentAfter);
  }
  ::close(reader);
  EXPECT_FALSE(fs::exists(folder / "made-through-link"));
  EXPECT_EQ(ContentOf(victim), "keep");
  // A full disk: the line is refused, not half written.
  EXPECT_FALSE(AppendToSharedFile(L"/dev/full", "line\r\n"));
}

// A replaced file stays its owner's, with its mode: a report its user made private is not
// made readable for everybody by a run that rewrites it. A name as long as a folder can
// hold (255 bytes) is written too: the temporary file beside it has a short name.
TEST(FileSystem, AReplacedFileKeepsItsOwnerAndModeAndTheLongestNameCanBeWritten) {
  namespace fs = std::filesystem;
  const flox::testing::TestLogFile file;
  const fs::path folder = file.path().parent_path();
  const fs::path report = folder / "report.json";
  std::ofstream(report) << "old";
  fs::permissions(report, fs::perms(0600));
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(report.c_str(), 65534, 65534), 0);
  }
  ASSERT_TRUE(ReplaceFile(report.wstring(), "{}"));
  struct stat info {};
  ASSERT_EQ(::stat(report.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(info.st_uid, root ? 65534u : ::geteuid());
  EXPECT_EQ(ContentOf(report), "{}");

  const mode_t previous = ::umask(027);
  const fs::path fresh = folder / "fresh.json";
  const bool written = ReplaceFile(fresh.wstring(), "{}");
  ::umask(previous);
  ASSERT_TRUE(written);
  ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  for (const std::size_t length : {249u, 255u}) {
    const fs::path longest = folder / std::string(length, 'r');
    EXPECT_TRUE(ReplaceFile(longest.wstring(), "{}")) << length;
    EXPECT_TRUE(ReplaceFile(longest.wstring(), "{\"a\": 1}")) << length;
    EXPECT_EQ(ContentOf(longest), "{\"a\": 1}");
  }
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 4);  // the report, the fresh one and the two long ones: no temporary left
}

}  // namespace
}  // namespace flox::platform
