// Files named by wide paths: a path reaches the operating system as the user gave it, or
// not at all.
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TestLogFile.h"

namespace flox::platform {
namespace {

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
    EXPECT_FALSE(ReadWholeFile(path).has_value());
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder.path().parent_path()));

  const std::wstring accented = directory + L"caf\u00E9.txt";
  EXPECT_EQ(FileSystemName(accented), folder.path().parent_path().string() + "/caf\xC3\xA9.txt");
  EXPECT_TRUE(AppendToSharedFile(accented, "line\r\n"));
  EXPECT_TRUE(FileExists(accented));
}

}  // namespace
}  // namespace flox::platform
