// Reading a file under a size limit: the limit holds whether or not the system tells the
// file's size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/BoundedFileRead.h"
#include "platform/TextCodec.h"

namespace flox::platform {
namespace {

class BoundedFileRead : public ::testing::Test {
 protected:
  BoundedFileRead() { std::filesystem::create_directories(directory_); }
  ~BoundedFileRead() override { std::filesystem::remove_all(directory_); }

  std::wstring FileOf(std::string_view content) {
    const std::filesystem::path path = directory_ / "file.bin";
    std::ofstream(path, std::ios::binary) << content;
    return Utf8ToWide(path.string());
  }

  std::filesystem::path directory_ =
      std::filesystem::temp_directory_path() / ("flox-read-" + std::to_string(std::random_device()()));
};

TEST_F(BoundedFileRead, AFileUpToTheLimitIsReadWholeAndOneByteMoreIsRefused) {
  std::vector<std::uint8_t> bytes {0xEE};
  EXPECT_EQ(ReadFileOfAtMost(FileOf("abcd"), 4, bytes), BoundedReadResult::Read);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t> {'a', 'b', 'c', 'd'}));
  EXPECT_EQ(ReadFileOfAtMost(FileOf(""), 4, bytes), BoundedReadResult::Read);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(ReadFileOfAtMost(FileOf("abcde"), 4, bytes), BoundedReadResult::TooLarge);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(ReadFileOfAtMost(Utf8ToWide((directory_ / "missing").string()), 4, bytes),
            BoundedReadResult::CannotOpen);
}

TEST_F(BoundedFileRead, AnEndlessFileWhoseSizeIsNotToldStopsJustPastTheLimit) {
  std::vector<std::uint8_t> bytes;
  EXPECT_EQ(ReadFileOfAtMost(L"/dev/zero", 100000, bytes), BoundedReadResult::TooLarge);
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
}  // namespace flox::platform
