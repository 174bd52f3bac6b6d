// Reading a file under a size limit: the limit holds whether or not the system tells the
// file's size.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/BoundedFileRead.h"
#include "platform/TextCodec.h"

namespace flox::platform {
namespace {

// Runs ReadFileOfAtMost on real files and ReadChunksOfAtMost on a source made of a lambda, so the
// limit is tested with and without a file system. The fixture gives each test a fresh directory,
// removed with its contents afterwards, and FileOf writes a file there and returns the wide path
// the reader takes. TooLarge and NotAFile must also leave the output vector empty.
class BoundedFileRead : public ::testing::Test {
 protected:
  BoundedFileRead() { std::filesystem::create_directories(directory_); }
  ~BoundedFileRead() override { std::filesystem::remove_all(directory_); }

  // Each call overwrites the same file; the temporary stream closes at the end of its statement,
  // so the bytes are on file before the path is returned.
  std::wstring FileOf(std::string_view content) {
    const std::filesystem::path path = directory_ / "file.bin";
    std::ofstream(path, std::ios::binary) << content;
    return Utf8ToWide(path.string());
  }

  std::filesystem::path directory_ =
      std::filesystem::temp_directory_path() / ("flox-read-" + std::to_string(std::random_device()()));
};

TEST_F(BoundedFileRead, AFileUpToTheLimitIsReadWholeAndOneByteMoreIsRefused) {
  // The stale byte shows that a read replaces the vector's content instead of appending.
  std::vector<std::uint8_t> bytes {0xEE};
  EXPECT_EQ(ReadFileOfAtMost(FileOf("abcd"), 4, bytes), BoundedReadResult::Read);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t> {'a', 'b', 'c', 'd'}));
  EXPECT_EQ(ReadFileOfAtMost(FileOf(""), 4, bytes), BoundedReadResult::Read);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(ReadFileOfAtMost(FileOf("abcde"), 4, bytes), BoundedReadResult::TooLarge);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(ReadFileOfAtMost(Utf8ToWide((directory_ / "missing").string()), 4, bytes), BoundedReadResult::CannotOpen);
}

TEST_F(BoundedFileRead, AFileThatGrowsPastItsToldSizeStopsJustPastTheLimit) {
  std::vector<std::uint8_t> bytes;
  std::uint64_t handedOut = 0;
  const ReadChunk endless = [&handedOut](std::uint8_t* into, std::size_t wanted) -> std::optional<std::size_t> {
    std::fill_n(into, wanted, 0);
    handedOut += wanted;
    return wanted;
  };
  // The told size is 0 and the source never ends, so only the reader's own count can stop it.
  EXPECT_EQ(ReadChunksOfAtMost(0, 100000, bytes, endless), BoundedReadResult::TooLarge);
  EXPECT_TRUE(bytes.empty());
  // 100000 + 1: the one extra byte tells a file over the limit from one that just fits.
  EXPECT_EQ(handedOut, 100001u);
}

// Nothing but a regular file is read: an endless device, a FIFO nobody writes to (which
// would hold the program forever) and a folder are refused at once.
TEST_F(BoundedFileRead, AnythingButARegularFileIsRefusedWithoutReadingOrWaiting) {
  const std::filesystem::path fifo = directory_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::wstring& path :
       {std::wstring(L"/dev/zero"), Utf8ToWide(fifo.string()), Utf8ToWide(directory_.string())}) {
    std::vector<std::uint8_t> bytes;
    // Reading /dev/zero would end in TooLarge, so NotAFile shows that the kind is checked first.
    EXPECT_EQ(ReadFileOfAtMost(path, 100000, bytes), BoundedReadResult::NotAFile) << WideToUtf8(path);
    EXPECT_TRUE(bytes.empty());
  }
  EXPECT_EQ(BoundedReadProblem(BoundedReadResult::NotAFile, 10), L"is not a regular file");
  EXPECT_EQ(BoundedReadProblem(BoundedReadResult::TooLarge, 10), L"is larger than 10 bytes");
}

}  // namespace
}  // namespace flox::platform
