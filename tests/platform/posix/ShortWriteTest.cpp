// A log line the disk has room for only in part: the file keeps every earlier line whole
// and ends where it ended, so the next line starts on a line of its own. A file size limit
// makes the kernel cut the write short, as a full disk does.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "platform/FileSystem.h"
#include "support/TestLogFile.h"

namespace flox::platform {
namespace {

TEST(ShortWrite, ALineWrittenOnlyInPartIsTakenBackAndEarlierLinesStayWhole) {
  const flox::testing::TestLogFile log;
  const std::wstring path = log.path().wstring();
  ASSERT_TRUE(AppendToSharedFile(path, "first line\r\n"));

  // In a child, so that the limit ends with it.
  const pid_t child = ::fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // the short write, not the signal, is the fault here
    const rlimit limit {20, 20};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const bool written = AppendToSharedFile(path, "a line too long for the room left\r\n");
    std::_Exit(written ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the cut line is reported as not written";

  EXPECT_EQ(log.Contents(), "first line\r\n");
  ASSERT_TRUE(AppendToSharedFile(path, "third line\r\n"));
  EXPECT_EQ(log.Contents(), "first line\r\nthird line\r\n");
}

}  // namespace
}  // namespace flox::platform
