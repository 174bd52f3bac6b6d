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
#include <iostream>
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
  EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0644));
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
      // /dev/null's numbers under a private name: the system's own node is never at stake.
      {"a character device",
       [&](const fs::path& p) { return made(::mknod(p.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0, p); }, true,
       fs::file_type::character, ""},
      {"a FIFO with a reader", [&](const fs::path&) { return made(true, fifo); }, true, fs::file_type::fifo, "{}"},
      {"a FIFO nobody reads", [&](const fs::path& p) { return made(::mkfifo(p.c_str(), 0600) == 0, p); }, false,
       fs::file_type::fifo, ""},
      {"a link to a FIFO with a reader",
       [&](const fs::path& p) { return fs::create_symlink(fifo, p), made(true, p); }, true, fs::file_type::symlink,
       "{}"},
      {"a link to a file", [&](const fs::path& p) { return fs::create_symlink(plain, p), made(true, p); }, false,
       fs::file_type::symlink, "old"},
      {"a folder", [&](const fs::path& p) { return made(fs::create_directory(p), p); }, false,
       fs::file_type::directory, ""},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<fs::path> target = c.make(folder / ("target" + std::to_string(number++)));
    if (!target) {
      std::cout << "skipped: " << c.what << " cannot be made here\n";
      continue;
    }
    EXPECT_EQ(ReplaceFile(target->wstring(), "{}"), c.written);
    EXPECT_EQ(fs::symlink_status(*target).type(), c.kindAfter);
    const bool throughFifo = fs::status(*target).type() == fs::file_type::fifo;
    EXPECT_EQ(throughFifo ? readFifo() : fs::is_directory(*target) ? "" : ContentOf(*target), c.contentAfter);
  }
  ::close(reader);
  EXPECT_EQ(ContentOf(plain), "old");
}

}  // namespace
}  // namespace flox::platform
