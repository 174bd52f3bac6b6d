#include "platform/linux/LinuxLookups.h"

#include <gtest/gtest.h>

#include "support/ScriptedSystemCalls.h"

namespace flox::platform::linux_ {
namespace {

using testing::ScriptedSystemCalls;

class LinuxLookupsOnWorkstation : public ::testing::Test {
 protected:
  ScriptedSystemCalls calls_ {"workstation"};
  DriveMap map_ = DriveMap::Read(calls_);
  LinuxLookups lookups_ {calls_, map_};
};

TEST_F(LinuxLookupsOnWorkstation, VolumeTextListsTheMountPointsOfTheDrivesFileSystems) {
  const struct {
    int drive;
    const wchar_t* text;
  } cases[] = {
      // root shown as /dev/root: told by its device numbers
      {0, L"/,/boot/efi"},
      {1, L"Unallocated"},
      // an escaped space, a second mount of the same partition, a repeated mount point
      {6, L"/media/field kit,/srv/kit"},
      // a file system on the whole disk
      {3, L"/data"},
      // btrfs shows device numbers of its own: told by its source
      {7, L"/home"},
      {9, L"/vm"},
      {42, L"Unallocated"},
  };
  for (const auto& c : cases) EXPECT_EQ(lookups_.GetVolumeText(c.drive), c.text) << "drive " << c.drive;
}

TEST_F(LinuxLookupsOnWorkstation, CapacityIsTheSizeInDecimalGigabytes) {
  EXPECT_EQ(lookups_.GetDiskCapacityGB(1), 512);  // 512,110,190,592 bytes
  EXPECT_EQ(lookups_.GetDiskCapacityGB(2), 1999);
  EXPECT_EQ(lookups_.GetDiskCapacityGB(42), 0);
}

TEST_F(LinuxLookupsOnWorkstation, SCSIPortAndBusAreTheHostAndChannelOfTheDisk) {
  std::int32_t port = -1;
  std::int32_t bus = -1;
  EXPECT_TRUE(lookups_.QueryScsiAddress(2, port, bus));
  EXPECT_EQ(port, 2);
  EXPECT_EQ(bus, 2);

  // An NVMe namespace sits on no SCSI host: known, without an address. An unknown drive has
  // no address at all: the outputs stay as the caller set them.
  port = 5;
  bus = 5;
  EXPECT_TRUE(lookups_.QueryScsiAddress(7, port, bus));
  EXPECT_EQ(port, -1);
  EXPECT_EQ(bus, -1);
  port = 5;
  bus = 5;
  EXPECT_FALSE(lookups_.QueryScsiAddress(42, port, bus));
  EXPECT_EQ(port, 5);
  EXPECT_EQ(bus, 5);
}

}  // namespace
}  // namespace flox::platform::linux_
