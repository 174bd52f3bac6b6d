// The program over the drives of a Linux computer, with the kernel scripted from a copy of
// a machine's sysfs and /proc: what a field engineer sees when there is nothing to update
// or when the tool is not allowed to touch the drives.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "app/AppFixture.h"
#include "app/DialogTemplates.h"
#include "app/Launch.h"
#include "app/MachineSession.h"
#include "platform/linux/LinuxMachine.h"
#include "support/ScriptedSystemCalls.h"

namespace flox {
namespace {

using platform::linux_::kNeedsRootMessage;
using platform::linux_::testing::ScriptedSystemCalls;

struct LinuxCase {
  const char* name;
  const char* machine;  // a folder of tests/fixtures/linux
  unsigned userId;
  bool silent;
  const wchar_t* problem;  // what the user is told; nullptr: nothing
};

class LinuxSession : public testing::AppTest, public ::testing::WithParamInterface<LinuxCase> {};

// The scripted kernel expects no device call: any open of a disk fails the test.
TEST_P(LinuxSession, EndsWithExitCodeOneAnEmptyListAndOnlyTheProblemThatMatters) {
  const LinuxCase& run = GetParam();
  ScriptedSystemCalls calls(run.machine);
  calls.SetEffectiveUserId(run.userId);
  MachineSession session([&calls](const LaunchOptions&, std::wstring&) {
    return std::make_unique<platform::linux_::LinuxMachine>(calls);
  });
  toolkit.agreementAnswer = IDC_ACCEPT;
  LaunchOptions options;
  options.CommandLine = (run.silent ? L"/s /log=" : L"/log=") + log.path().wstring();
  std::vector<std::wstring> problems;

  const std::int32_t exitCode =
      RunProgram(toolkit, options, session, [&problems](std::wstring_view problem) { problems.emplace_back(problem); });

  EXPECT_EQ(exitCode, 1);
  EXPECT_EQ(session.AccessProblem(), run.problem == nullptr ? L"" : run.problem);
  EXPECT_EQ(List().GetItemCount(), 0);
  EXPECT_TRUE(toolkit.messages.empty());
  if (run.silent) {
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(toolkit.agreementsShown, 0);
    EXPECT_FALSE(toolkit.mainWindowShown);
  } else {
    EXPECT_EQ(problems, run.problem == nullptr ? std::vector<std::wstring> {}
                                               : std::vector<std::wstring> {run.problem});
    EXPECT_EQ(toolkit.agreementsShown, 1);
    EXPECT_TRUE(toolkit.mainWindowShown);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, LinuxSession,
    ::testing::Values(LinuxCase {"NoDisksSilent", "no-disks", 0, true, nullptr},
                      LinuxCase {"NoDisksShown", "no-disks", 0, false, nullptr},
                      LinuxCase {"NoDisksShownToAUser", "no-disks", 1000, false, nullptr},
                      LinuxCase {"WorkstationSilentAsAUser", "workstation", 1000, true, kNeedsRootMessage},
                      LinuxCase {"WorkstationShownToAUser", "workstation", 1000, false, kNeedsRootMessage}),
    [](const auto& info) { return std::string(info.param.name); });

// The disks are plugged in after start-up. Rescan reads the machine's drives again before
// it scans, so the scan opens each of them, in SCSI-address order; with the start-up map
// it would find no drive to open (and the scripted kernel would miss the expected opens).
using LinuxRescan = testing::AppTest;

TEST_F(LinuxRescan, WalksTheDisksPluggedInSinceStartUp) {
  ScriptedSystemCalls calls("no-disks");
  platform::linux_::LinuxMachine machine(calls);
  platform::ScopedServices installed(machine.MachineServices());
  window = std::make_unique<CFLOX_WindowsDlg>(toolkit, L"/log=" + log.path().wstring(), &machine);
  window->OnInitDialog(toolkit.window);
  EXPECT_EQ(List().GetItemCount(), 0);
  EXPECT_EQ(machine.DeviceNode(0), L"");

  calls.UseMachine("workstation");
  for (const char* node : {"/dev/sdb", "/dev/sda", "/dev/sdd", "/dev/sde", "/dev/sdf", "/dev/sdg",
                           "/dev/sdc", "/dev/nvme2n1", "/dev/nvme10n1", "/dev/vda"}) {
    calls.ExpectOpen(node, O_RDWR | O_NONBLOCK | O_CLOEXEC, -ENXIO);  // gone again at once
  }
  window->OnCommand(IDC_RESCAN);

  EXPECT_EQ(machine.DeviceNode(0), L"/dev/sdb");
  EXPECT_EQ(List().GetItemCount(), 0);
}

}  // namespace
}  // namespace flox
