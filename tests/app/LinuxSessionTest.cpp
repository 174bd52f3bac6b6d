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
#include "app/DriveList.h"
#include "app/Launch.h"
#include "app/MachineSession.h"
#include "discovery/IdentifyPageBuilder.h"
#include "platform/linux/LinuxMachine.h"
#include "support/ScriptedSystemCalls.h"

namespace flox {
namespace {

using platform::linux_::kNeedsRootMessage;
using platform::linux_::testing::kAnyBuffer;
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
    EXPECT_EQ(problems,
              run.problem == nullptr ? std::vector<std::wstring> {} : std::vector<std::wstring> {run.problem});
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
// it scans, so the scan walks them in SCSI-address order and lists the QX211 among them;
// with the start-up map it would find no drive to open.
using LinuxRescan = testing::AppTest;

TEST_F(LinuxRescan, ListsADiskPluggedInSinceStartUp) {
  ScriptedSystemCalls calls("no-disks");
  platform::linux_::LinuxMachine machine(calls);
  platform::ScopedServices installed(machine.MachineServices());
  window = std::make_unique<CFLOX_WindowsDlg>(toolkit, L"/log=" + log.path().wstring(), &machine);
  window->OnInitDialog(toolkit.window);
  EXPECT_EQ(List().GetItemCount(), 0);

  calls.UseMachine("workstation");
  constexpr int kReadWrite = O_RDWR | O_NONBLOCK | O_CLOEXEC;
  constexpr int kFd = 5;
  const auto page = testing::IdentifyPageBuilder()
                        .Model("Varnex QX211 SATA 256GB")
                        .Serial("VX2110000100")
                        .Firmware("N1550X07")
                        .Sectors(500118192)
                        .FormFactor(3)
                        .Page();
  const std::vector<std::uint8_t> identify(page.begin(), page.end());
  // Drive 0 is the first SCSI address, the QX211 on sdb: probed, asked its bus type,
  // identified.
  for (int open = 0; open < 2; ++open) {
    calls.ExpectOpen("/dev/sdb", kReadWrite, kFd);
    calls.ExpectClose(kFd);
  }
  calls.ExpectOpen("/dev/sdb", kReadWrite, kFd);
  calls.ExpectSgIo(kFd,
                   {SG_DXFER_FROM_DEV,
                    {0x85, 0x08, 0x0E, 0, 0x00, 0, 0x01, 0, 0x00, 0, 0x00, 0, 0x00, 0x40, 0xEC, 0},
                    512,
                    kAnyBuffer,
                    10'000,
                    32},
                   {0, 0, 0, 0, 0, {}, identify});
  calls.ExpectClose(kFd);
  // The other disks are gone again at once.
  for (const char* node : {"/dev/sda", "/dev/sdd", "/dev/sde", "/dev/sdf", "/dev/sdg", "/dev/sdc", "/dev/nvme2n1",
                           "/dev/nvme10n1", "/dev/vda"}) {
    calls.ExpectOpen(node, kReadWrite, -ENXIO);
  }
  // Filling the list reads the PPID log of the kept drive (here: a blank page).
  calls.ExpectOpen("/dev/sdb", kReadWrite, kFd);
  calls.ExpectSgIo(kFd,
                   {SG_DXFER_FROM_DEV,
                    {0x85, 0x09, 0x0E, 0, 0x00, 0, 0x01, 0, 0x9A, 0, 0x00, 0, 0x00, 0x40, 0x2F, 0},
                    512,
                    kAnyBuffer,
                    10'000,
                    32},
                   {});
  calls.ExpectClose(kFd);
  window->OnCommand(IDC_RESCAN);

  ASSERT_EQ(List().GetItemCount(), 1);
  EXPECT_EQ(Cell(0, kColumnNo), L"0");
  EXPECT_EQ(Cell(0, kColumnSerial), L"VX2110000100");
  EXPECT_EQ(Cell(0, kColumnUpdate), kStatusReady);
  EXPECT_TRUE(List().GetCheck(0));
  EXPECT_EQ(machine.DeviceNode(0), L"/dev/sdb");
}

}  // namespace
}  // namespace flox
