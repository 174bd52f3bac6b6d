#include "platform/linux/DriveMap.h"

#include <gtest/gtest.h>

#include "platform/wire/StorageQuery.h"
#include "support/ScriptedSystemCalls.h"

namespace flox::platform::linux_ {
namespace {

using testing::ScriptedSystemCalls;
namespace bus = wire::bus;

struct ExpectedDrive {
  const char* node;
  std::uint32_t busType;
};

TEST(DriveMap, DisksAreNumberedBySCSIAddressThenNVMeControllerThenVirtualDiskName) {
  ScriptedSystemCalls calls("workstation");
  const DriveMap map = DriveMap::Read(calls);

  // sdb sits on host 0 and sda on host 1; host 10 comes after host 5 and nvme2 before
  // nvme10, as numbers. Loop, device-mapper, software RAID, zram, the optical drive and
  // the hidden path of a multipath namespace are no disks.
  const std::vector<ExpectedDrive> expected {
      {"/dev/sdb", bus::kSata},      {"/dev/sda", bus::kSata},   {"/dev/sdd", bus::kRaid}, {"/dev/sde", bus::kSas},
      {"/dev/sdf", bus::kVirtual},   {"/dev/sdg", bus::kScsi},   {"/dev/sdc", bus::kUsb},  {"/dev/nvme2n1", bus::kNvme},
      {"/dev/nvme10n1", bus::kNvme}, {"/dev/vda", bus::kVirtual}};
  ASSERT_EQ(map.Drives().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const DriveEntry* drive = map.Find(static_cast<int>(i));
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->number, static_cast<int>(i));
    EXPECT_EQ(drive->deviceNode, expected[i].node) << "drive " << i;
    EXPECT_EQ(drive->busType, expected[i].busType) << expected[i].node;
  }
  EXPECT_EQ(map.Find(10), nullptr);
  EXPECT_EQ(map.Find(-1), nullptr);
}

TEST(DriveMap, EachDiskCarriesWhatTheUserNeedsToTellItApart) {
  ScriptedSystemCalls calls("workstation");
  const DriveMap map = DriveMap::Read(calls);

  const DriveEntry& varnex = *map.Find(1);
  EXPECT_EQ(varnex.kernelName, "sda");
  EXPECT_EQ(varnex.model, "Varnex QX211 SAT");  // sysfs keeps 16 characters of SCSI models
  EXPECT_EQ(varnex.serial, "VX2110000123");     // from the unit serial number page
  ASSERT_TRUE(varnex.scsiAddress);
  EXPECT_EQ(varnex.scsiAddress->host, 1u);
  EXPECT_EQ(varnex.maxTransferBytes, 32767u * 1024);

  const DriveEntry& raid = *map.Find(2);
  EXPECT_EQ(raid.scsiAddress->channel, 2u);

  const DriveEntry& nvme = *map.Find(7);
  EXPECT_EQ(nvme.model, "NVME DISK A");
  EXPECT_EQ(nvme.serial, "NVA0001");
  EXPECT_FALSE(nvme.scsiAddress);

  EXPECT_EQ(map.Find(9)->serial, "QM00042");
  EXPECT_EQ(map.Find(6)->serial, "");  // a USB stick without a serial page
}

TEST(DriveMap, AMachineWithoutDisksHasAnEmptyMap) {
  ScriptedSystemCalls calls("no-disks");
  EXPECT_TRUE(DriveMap::Read(calls).Drives().empty());
}

}  // namespace
}  // namespace flox::platform::linux_
