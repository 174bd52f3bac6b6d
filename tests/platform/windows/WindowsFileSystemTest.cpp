// Files, the program's path and the code page through the Win32 API.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/BoundedFileRead.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "platform/windows/Win32.h"

namespace flox::platform {
namespace {

class WindowsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's folders.
    folder_ = std::filesystem::temp_directory_path() / (L"flox-test-" + std::to_wstring(::GetCurrentProcessId()));
    std::filesystem::create_directories(folder_);
  }
  // Each test leaves nothing behind, so the next one finds an empty folder and can expect its
  // files to be missing.
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::wstring Path(const wchar_t* name) const { return (folder_ / name).wstring(); }

  std::filesystem::path folder_;
};

TEST_F(WindowsFiles, AppendCreatesThenKeepsWhatIsThereAndReplaceSwapsTheContent) {
  // The accented letter makes the path go beyond ASCII, so a narrow conversion on the way to the
  // system could show up here.
  const std::wstring log = Path(L"caf\u00E9.txt");
  EXPECT_FALSE(FileExists(log));
  ASSERT_TRUE(AppendToSharedFile(log, "one\r\n"));
  ASSERT_TRUE(AppendToSharedFile(log, "two\r\n"));
  EXPECT_TRUE(FileExists(log));
  std::vector<std::uint8_t> bytes;
  ASSERT_EQ(ReadFileOfAtMost(log, 100, bytes), BoundedReadResult::Read);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "one\r\ntwo\r\n");

  ASSERT_TRUE(ReplaceFile(log, "{}"));
  ASSERT_EQ(ReadFileOfAtMost(log, 100, bytes), BoundedReadResult::Read);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "{}");
  // A successful replace must not leave a temporary file beside the target.
  EXPECT_FALSE(FileExists(log + L".tmp"));
  // A folder is no file.
  EXPECT_FALSE(FileExists(folder_.wstring()));
}

TEST_F(WindowsFiles, APathThatIsNotTextOrAFileIsRefused) {
  using namespace std::string_literals;
  // The s suffix keeps the NUL inside the string; a plain literal would end there and name the
  // file "a". 0xD800 is half of a surrogate pair and no valid text on its own. Both get the same
  // answer as a file that does not exist.
  for (const std::wstring& path : {Path(L"a") + L"\0.txt"s, Path(L"a\xD800.txt"), Path(L"missing.txt")}) {
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(ReadFileOfAtMost(path, 16, bytes), BoundedReadResult::CannotOpen);
  }
  EXPECT_FALSE(AppendToSharedFile(Path(L"a\xD800.txt"), "x"));
}

TEST_F(WindowsFiles, ABoundedReadStopsAtItsLimit) {
  const std::wstring file = Path(L"image.bin");
  ASSERT_TRUE(AppendToSharedFile(file, std::string(100, 'x')));
  std::vector<std::uint8_t> bytes;
  EXPECT_EQ(ReadFileOfAtMost(file, 100, bytes), BoundedReadResult::Read);
  EXPECT_EQ(bytes.size(), 100u);
  // The limit is inclusive: 100 bytes pass at 100 and fail at 99. The vector still holds the
  // previous read at this point, so finding it empty shows that a refused read clears it.
  EXPECT_EQ(ReadFileOfAtMost(file, 99, bytes), BoundedReadResult::TooLarge);
  EXPECT_TRUE(bytes.empty());
}

TEST(WindowsProgram, ItsPathIsTheRunningProgramWithBackslashes) {
  const std::wstring path = ModuleFilePath();
  // The expected name is that of the test program itself, so renaming the build target means
  // changing it here.
  EXPECT_TRUE(path.ends_with(L"\\test_windows.exe")) << WideToUtf8(path);
  EXPECT_EQ(kPathSeparator, L'\\');
  EXPECT_EQ(LocalTimeText("%Y").size(), 4u);
}

TEST(WindowsCodePage, TextCrossesTheAnsiCodePageAsTheSystemConvertsIt) {
  EXPECT_EQ(WideToAnsi(L"KR0PN1234 VX211"), "KR0PN1234 VX211");
  EXPECT_EQ(AnsiToWide("N1550X08"), L"N1550X08");
  EXPECT_EQ(WideToAnsi(L""), "");
  // A character no single-byte code page holds becomes the default character.
  if (::GetACP() != CP_UTF8) {
    EXPECT_EQ(WideToAnsi(L"a\u4E2Db"), "a?b");
  }
}

}  // namespace
}  // namespace flox::platform
