/*
 * Tests what a user is told when the drives cannot be opened, and what the machine offers once its
 * services are installed. AccessProblem answers a user other than root from the user id alone, but
 * tries the mapped disks one by one for root. Without disks there is no problem to report, whoever
 * asks.
 */
#include "platform/linux/LinuxMachine.h"

#include <cerrno>

#include "platform/linux/StackOnWorkstation.h"

namespace flox::platform::linux_ {
namespace {

using testing::ScriptedSystemCalls;

constexpr int kReadOnly = O_RDONLY | O_NONBLOCK | O_CLOEXEC;

TEST(LinuxMachine, AUserWhoIsNotRootIsToldSoWithoutTouchingAnyDisk) {
  ScriptedSystemCalls calls("workstation");
  calls.SetEffectiveUserId(1000);
  LinuxMachine machine(calls);
  EXPECT_EQ(machine.AccessProblem(), kNeedsRootMessage);
  EXPECT_EQ(std::wstring(kNeedsRootMessage).rfind(L"FLOX needs root to open the drives", 0), 0u);
}

TEST(LinuxMachine, RootIsToldOfARefusalOnlyWhenTheKernelDeniesADisk) {
  ScriptedSystemCalls calls("workstation");
  LinuxMachine machine(calls);
  const char* nodes[] = {"/dev/sdb", "/dev/sda", "/dev/sdd",     "/dev/sde",      "/dev/sdf",
                         "/dev/sdg", "/dev/sdc", "/dev/nvme2n1", "/dev/nvme10n1", "/dev/vda"};
  // Each disk is closed before the next is opened, so descriptor 5 can serve for all ten.
  for (const char* node : nodes) {
    calls.ExpectOpen(node, kReadOnly, 5);
    calls.ExpectClose(5);
  }
  EXPECT_EQ(machine.AccessProblem(), L"");

  // A missing medium lets the search go on to the next disk; the first EACCES ends it, so no open
  // is scripted for the other eight.
  calls.ExpectOpen("/dev/sdb", kReadOnly, -ENOMEDIUM);  // not a question of rights
  calls.ExpectOpen("/dev/sda", kReadOnly, -EACCES);
  EXPECT_EQ(machine.AccessProblem(), kRefusedToRootMessage);
}

TEST(LinuxMachine, AMachineWithoutDisksHasNothingToOpenAndNoAccessProblem) {
  ScriptedSystemCalls calls("no-disks");
  calls.SetEffectiveUserId(1000);
  LinuxMachine machine(calls);
  EXPECT_EQ(machine.AccessProblem(), L"");
  EXPECT_TRUE(machine.Drives().Drives().empty());

  // Installed, the machine offers no drive to the scan.
  ScopedServices installed(machine.MachineServices());
  EXPECT_EQ(Storage().Open(L"\\\\.\\PhysicalDrive0", Access::ReadWrite, true), kInvalidHandle);
  EXPECT_EQ(Current().lookups->GetVolumeText(0), L"Unallocated");
}

}  // namespace
}  // namespace flox::platform::linux_
