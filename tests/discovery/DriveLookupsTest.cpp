// The volume, size and SCSI-address lookups over small simulated machines, as discovery
// asks them of a machine that installed no lookups.
#include <gtest/gtest.h>

#include "discovery/VolumeLookups.h"
#include "discovery/WindowsStyleLookups.h"
#include "discovery/WmiDiskDrive.h"
#include "platform/Platform.h"
#include "support/SimMachineFixture.h"

namespace flox {
namespace {

using testing::SimMachineFixture;

// Drive 0 holds C: and E:, drive 1 holds nothing of its own, F: spans both; D: is a CD
// drive, G: a card reader without a card, H: a network drive.
constexpr std::string_view kVolumesMachine = R"({
  "drives": [
    {"number": 0, "model": "Varnex QX211 SATA 512GB", "serial": "S0", "sectors": 1000215216,
     "scsi": {"port": 1, "bus": 2}},
    {"number": 1, "model": "Other SSD", "serial": "S1", "sectors": 2000}
  ],
  "volumes": [
    {"letter": "C", "drives": [0]},
    {"letter": "D", "kind": "cdrom"},
    {"letter": "E", "drives": [0]},
    {"letter": "F", "drives": [0, 1]},
    {"letter": "G", "kind": "no_media"},
    {"letter": "H", "kind": "network"}
  ]
})";

TEST(DriveLookups, TheVolumeTextListsTheLettersOnTheDriveInOrder) {
  SimMachineFixture machine(kVolumesMachine);
  EXPECT_EQ(GetVolumeText(0), L"C,E") << "the CD drive and the spanning volume are not drive 0's";
  // Both routes must give the same text, since discovery goes through DriveLookups() and not
  // through the free function.
  EXPECT_EQ(DriveLookups().GetVolumeText(0), L"C,E");
}

TEST(DriveLookups, ADriveWithoutVolumesOrAnAbsentDriveIsUnallocated) {
  SimMachineFixture machine(kVolumesMachine);
  EXPECT_EQ(GetVolumeText(1), L"Unallocated") << "a volume spanning two drives belongs to neither";
  // The machine has no drive 7. It gets the same text as drive 1, which exists, so this text
  // cannot tell a caller whether a drive is there.
  EXPECT_EQ(GetVolumeText(7), L"Unallocated");
}

TEST(DriveLookups, ALetterWhoseVolumeCannotBeOpenedOrSpansDrivesHasNoDrive) {
  SimMachineFixture machine(kVolumesMachine);
  EXPECT_EQ(GetVolumeDiskNumber(L'E'), 0);
  // Zero is a real drive number, so "no drive" has to be -1. D to H each fail for their own reason
  // (see the machine above), and Z is not a volume of this machine at all.
  EXPECT_EQ(GetVolumeDiskNumber(L'D'), -1);
  EXPECT_EQ(GetVolumeDiskNumber(L'F'), -1);
  EXPECT_EQ(GetVolumeDiskNumber(L'G'), -1);
  EXPECT_EQ(GetVolumeDiskNumber(L'H'), -1);
  EXPECT_EQ(GetVolumeDiskNumber(L'Z'), -1);
}

TEST(DriveLookups, TheSizeIsTruncatedToDecimalGigabytes) {
  SimMachineFixture machine(kVolumesMachine);
  // 1,000,215,216 sectors of 512 bytes: 512,110,190,592 bytes.
  EXPECT_EQ(GetDiskCapacityGB(0), 512);
  // 2000 sectors of 512 bytes are 1,024,000 bytes, far below one decimal gigabyte, so truncation
  // leaves 0. That is also the answer for a missing drive below.
  EXPECT_EQ(GetDiskCapacityGB(1), 0);
  EXPECT_EQ(GetDiskCapacityGB(9), 0) << "a missing drive";
  EXPECT_EQ(DriveLookups().GetDiskCapacityGB(0), 512);
}

TEST(DriveLookups, WmiGivesTheScsiAddressOfAKnownDriveOnly) {
  SimMachineFixture machine(kVolumesMachine);
  std::int32_t port = -1;
  std::int32_t bus = -1;
  EXPECT_TRUE(DriveLookups().QueryScsiAddress(0, port, bus));
  EXPECT_EQ(port, 1);
  EXPECT_EQ(bus, 2);

  // Values that no drive here has: a lookup that fails must leave both outputs as the caller set
  // them, and a stray write would show.
  port = 77;
  bus = 88;
  CVarnex_WMI_Win32_DiskDrive wmi;
  EXPECT_FALSE(wmi.QueryScsiAddress(1, port, bus)) << "drive 1 has no SCSI address in WMI";
  EXPECT_FALSE(wmi.QueryScsiAddress(12, port, bus)) << "drive 12 does not exist";
  EXPECT_EQ(port, 77);
  EXPECT_EQ(bus, 88);
}

TEST(DriveLookups, AWmiThatFailsAnswersNoDrive) {
  // Drive 0 does have an address in this machine, so the refusal can only come from the failing
  // WMI.
  SimMachineFixture machine(R"({"drives": [{"number": 0, "scsi": {"port": 1, "bus": 0}}],
                                 "wmi": {"fails": true}})");
  std::int32_t port = -1;
  std::int32_t bus = -1;
  EXPECT_FALSE(DriveLookups().QueryScsiAddress(0, port, bus));
  EXPECT_EQ(port, -1);
}

TEST(DriveLookups, AQueryWithoutNamespaceOrTextIsNotRun) {
  // No simulated machine is set up here. Each call leaves a different argument empty, so either
  // one alone must be enough to get the answer 1.
  CVarnex_WMI_Win32_DiskDrive wmi;
  EXPECT_EQ(wmi.OpenQuery(L"", L"SELECT * FROM Win32_DiskDrive"), 1);
  EXPECT_EQ(wmi.OpenQuery(L"ROOT\\CIMV2", L""), 1);
}

}  // namespace
}  // namespace flox
