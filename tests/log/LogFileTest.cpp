/*
 * Checks the log writer by writing lines through WriteLog or WriteLogLine and reading the file
 * back. TestLogFile supplies the file; Contents gives its raw text, Messages one entry per line
 * without the timestamp. The path and the written and lost counters are shared by the whole
 * program, so the test that counts resets the counters before and after.
 */
#include "log/LogFile.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileSystem.h"
#include "support/TestLogFile.h"

namespace flox {
namespace {

TEST(LogFile, LinesAreTimestampedEndInCrLfAndAreAppendedInCallOrder) {
  testing::TestLogFile log;
  // Text already in the file must survive, which shows that the log appends and does not truncate.
  platform::AppendToSharedFile(log.path().wstring(), "earlier content\r\n");
  WriteLog(L"[ERROR][%S-%d] Getting Storage BusType return Failed!!!", "CDiskManager::ScanDisks", 96);
  WriteLog(L"second %s", L"line");

  const std::string text = log.Contents();
  const std::regex layout(
      "earlier content\r\n"
      "\\d{4}_\\d{2}_\\d{2}-\\d{2}:\\d{2}:\\d{2} "
      "\\[ERROR\\]\\[CDiskManager::ScanDisks-96\\] Getting Storage BusType return Failed!!!\r\n"
      "\\d{4}_\\d{2}_\\d{2}-\\d{2}:\\d{2}:\\d{2} second line\r\n");
  // regex_match has to cover the whole text, so a missing CR or an extra line fails too.
  EXPECT_TRUE(std::regex_match(text, layout)) << text;
}

TEST(LogFile, ALiteralLineKeepsPercentSigns) {
  testing::TestLogFile log;
  // WriteLogLine takes finished text, not a pattern, so %d and %s in it must not be looked up as
  // arguments.
  WriteLogLine(L"#1, SN%d%s, KR0, Healthy Drive");
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0], "#1, SN%d%s, KR0, Healthy Drive");
}

TEST(LogFile, ALineBreakInsideAMessageCannotStartALineOfItsOwn) {
  testing::TestLogFile log;
  WriteLogLine(L"#1, SN\r\n2019_03_04-13:05:09 #2, forged");
  ASSERT_EQ(log.Messages().size(), 1u);
  // CR and LF each turn into one question mark, so the second timestamp stays inside the first
  // message.
  EXPECT_EQ(log.Messages()[0], "#1, SN??2019_03_04-13:05:09 #2, forged");
}

TEST(LogFile, CharactersOutsideTheCodePageArriveAsTheReplacementCharacter) {
  testing::TestLogFile log;
  WriteLogLine(L"caf\u00e9 \u20ac");
  // é is the single byte 0xE9 in the code page; the euro sign has no byte there.
  EXPECT_EQ(log.Messages().at(0), "caf\xe9 ?");
}

// A line that cannot be written is dropped without creating anything, but counted, so that
// the program can say that its run was not recorded; lines before a path is set are not.
TEST(LogFile, LinesThatCannotBeWrittenAreDroppedAndCounted) {
  testing::TestLogFile log;
  ResetLogRecord();
  WriteLogLine(L"kept");
  LogFilePath() = (log.path().parent_path() / "missing-dir" / "x.txt").wstring();
  WriteLogLine(L"lost");
  EXPECT_FALSE(std::filesystem::exists(log.path().parent_path() / "missing-dir"));
  LogFilePath().clear();
  WriteLogLine(L"not counted");  // before start-up sets a path
  // The first line was written and the second failed on the missing directory; the third, with an
  // empty path, is in neither count.
  EXPECT_EQ(LogRecord().written, 1u);
  EXPECT_EQ(LogRecord().lost, 1u);
  ResetLogRecord();
  EXPECT_EQ(LogRecord().written + LogRecord().lost, 0u);
}

TEST(LogFile, ModuleDirectoryIsThePathUpToItsLastSeparator) {
  EXPECT_EQ(DirectoryOfPath(L"C:\\tools\\upd.exe", L'\\'), L"C:\\tools");
  EXPECT_EQ(DirectoryOfPath(L"/opt/flox/bin/flox", L'/'), L"/opt/flox/bin");
  const std::wstring directory = GetModuleDirectory();
  EXPECT_FALSE(directory.empty());
  EXPECT_NE(directory.back(), L'/');
}

TEST(LogFile, LinesFromSeveralThreadsAtOnceComeOutWhole) {
  testing::TestLogFile log;
  constexpr int kThreads = 4;
  constexpr int kLines = 50;
  std::vector<std::thread> writers;
  for (int writer = 0; writer < kThreads; ++writer) {
    writers.emplace_back([writer] {
      // Long lines, so that a line written in pieces would show.
      for (int line = 0; line < kLines; ++line) WriteLog(L"%d-%d %S", writer, line, std::string(8000, 'x'));
    });
  }
  for (std::thread& writer : writers) writer.join();

  // Threads finish in no fixed order, so the lines are compared as a set. With 4 * 50 = 200
  // distinct messages and each expected one found, no line is torn or missing.
  std::set<std::string> lines;
  for (const std::string& message : log.Messages()) lines.insert(message);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
  for (int writer = 0; writer < kThreads; ++writer) {
    for (int line = 0; line < kLines; ++line) {
      EXPECT_TRUE(lines.contains(std::to_string(writer) + "-" + std::to_string(line) + " " + std::string(8000, 'x')));
    }
  }
}

}  // namespace
}  // namespace flox
