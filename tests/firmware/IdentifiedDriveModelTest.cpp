// A drive as the factory makes it from IDENTIFY data, held against the supported-model
// table: the capacity the table compares is the one the drive's sector count gives.
#include <gtest/gtest.h>

#include "discovery/IdentifyPageBuilder.h"
#include "discovery/SataDiskFactory.h"
#include "firmware/SupportModelInfo.h"

namespace flox {
namespace {

using testing::IdentifyPageBuilder;

std::int32_t RowFor(const IdentifyPageBuilder& page) {
  DiskScanInfo info;
  info.IdentifyData = page.Page().data();
  info.IdentifyDataSize = page.Page().size();
  const std::unique_ptr<CDisk> disk = CreateSataDisk(info);
  CVarnexSupportModelInfo table;
  table.FillTable();
  SupportModelRow row;
  return table.FindModel(disk.get(), row);
}

IdentifyPageBuilder Drive256GB() { return IdentifyPageBuilder().Model("Varnex QX211 SATA 256GB").FormFactor(3); }

TEST(IdentifiedDriveModel, A256GBDriveMeetsThe256GBRowOfItsFormFactor) {
  EXPECT_EQ(RowFor(Drive256GB().Sectors(500'118'192)), 1);
}

TEST(IdentifiedDriveModel, ADriveWhoseReservedSectorWordIsSetIsNotTakenForA256GBDrive) {
  // Words 100-103 = 0x001DCD651DCD6500: a 48-bit count of 115,627,097 GB and a reserved
  // word 103 that, counted in and cut to 32 bits, once gave exactly 256 GB.
  const std::uint8_t sectors[8] = {0x00, 0x65, 0xCD, 0x1D, 0x65, 0xCD, 0x1D, 0x00};
  EXPECT_EQ(RowFor(Drive256GB().Bytes(200, sectors)), -1);
}

}  // namespace
}  // namespace flox
