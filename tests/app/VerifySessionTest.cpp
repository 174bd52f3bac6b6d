// A check after the restart on a computer whose drives the program may not all read: every
// drive of the history would look missing, so the check is not made.
#include <gtest/gtest.h>

#include <fstream>

#include "app/AppFixture.h"
#include "app/ChangeHistoryFile.h"
#include "app/Launch.h"
#include "app/MachineSession.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "platform/linux/LinuxMachine.h"
#include "support/ScriptedSystemCalls.h"

namespace flox {
namespace {

using platform::linux_::kNeedsRootMessage;
using platform::linux_::testing::ScriptedSystemCalls;

class VerifySession : public testing::AppTest {};

// The factory builds a Linux machine over scripted system calls with an ordinary user id, 1000, so
// opening the session fails for want of root rights. The calls object is declared first because
// the machine refers to it.
TEST_F(VerifySession, ACheckThatCannotReadTheDrivesCallsNoneMissingAndEndsWithOne) {
  ScriptedSystemCalls calls("workstation");
  calls.SetEffectiveUserId(1000);
  MachineSession session([&calls](const LaunchOptions&, std::wstring&) {
    return std::make_unique<platform::linux_::LinuxMachine>(calls);
  });
  const std::filesystem::path history = log.path().parent_path() / "history.jsonl";
  ChangeRecord update;
  // The record must carry this computer's own host name. A record of another host would be passed
  // over, and the test would then prove nothing about missing drives.
  update.host = platform::WideToUtf8(platform::HostName());
  update.command = "update";
  update.serial = "VX2110000101";
  update.targetRevision = "N1550X08";
  ASSERT_TRUE(AppendChangeRecord(history.wstring(), update));
  const LaunchOptions options =
      ParseLaunchOptions({L"--verify", L"/log=" + log.path().wstring(), L"--history-file=" + history.wstring()});
  std::vector<std::wstring> problems;
  bool shown = false;

  const std::int32_t exitCode = RunProgram(
      toolkit, options, session, [&problems](std::wstring_view problem) { problems.emplace_back(problem); }, {},
      [&shown](const std::vector<VerifyRow>&, std::int32_t) { shown = true; });

  EXPECT_EQ(exitCode, 1);
  EXPECT_EQ(problems, std::vector<std::wstring> {kNeedsRootMessage});
  // The callback that shows the verdicts is never reached. The reason goes to the problem callback
  // instead, and the exit code is 1.
  EXPECT_FALSE(shown);
  EXPECT_EQ(ReadChangeHistory(history.wstring()).records.size(), 1u) << "no verify record";
  bool logged = false;
  // The error may stand anywhere among the log messages, so all are searched, and only the start
  // of the text is compared.
  for (const std::string& message : log.Messages()) {
    logged = logged || message.starts_with("[ERROR] the drives of this computer cannot all be read");
  }
  EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace flox
