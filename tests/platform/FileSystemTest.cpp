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

TEST(FileSystem, AReplacedFileIsWrittenUnderANameOfItsOwnAndNeverThroughAPlantedLink) {
  const flox::testing::TestLogFile file;
  const std::filesystem::path folder = file.path().parent_path();
  const std::filesystem::path victim = folder / "victim.txt";
  const std::filesystem::path target = folder / "report.json";
  ASSERT_TRUE(AppendToSharedFile(victim.wstring(), "keep"));
  std::filesystem::create_symlink(victim, folder / "report.json.tmp");

  ASSERT_TRUE(ReplaceFile(target.wstring(), "{}"));
  ASSERT_TRUE(ReplaceFile(target.wstring(), "{\"a\": 1}"));

  EXPECT_EQ(ReadWholeFile(victim.wstring()), std::vector<std::uint8_t>({'k', 'e', 'e', 'p'}));
  const auto content = ReadWholeFile(target.wstring());
  ASSERT_TRUE(content.has_value());
  EXPECT_EQ(std::string(content->begin(), content->end()), "{\"a\": 1}");
  EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0644));
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 3);  // the victim, the link and the report: no temporary file left
}

}  // namespace
}  // namespace flox::platform
