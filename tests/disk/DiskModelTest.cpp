/*
 * Checks the state a disk object keeps by itself, using a CDiskSataBase with no drive behind it.
 * It covers the values before anything is filled in, the texts derived from codes and capacity,
 * and the transports that count as NVMe.
 */
#include "disk/DiskModel.h"

#include <gtest/gtest.h>

#include "disk/DiskSataBase.h"
#include "support/TestLogFile.h"

namespace flox {
namespace {

// Unset numbers are -1 because 0 is a valid drive, port, transport and family. The ids use 0xFFFF
// instead.
TEST(DiskModel, AFreshDiskIsUnallocatedUnknownUnaddressedAndNotNvme) {
  CDiskSataBase disk;
  EXPECT_EQ(disk.GetVolumeText(), L"unallocated");
  EXPECT_EQ(disk.GetModelName(), L"unknown");
  EXPECT_EQ(disk.GetFirmwareRev(), L"unknown");
  EXPECT_EQ(disk.GetSerialNumber(), L"unknown");
  EXPECT_EQ(disk.CapacityGB, 0u);
  EXPECT_EQ(disk.OemFlag, 0);
  EXPECT_EQ(disk.PhysicalDriveNo, -1);
  EXPECT_EQ(disk.ScsiPort, -1);
  EXPECT_EQ(disk.ScsiBus, -1);
  EXPECT_EQ(disk.Transport, -1);
  EXPECT_EQ(disk.ProtocolFamily, -1);
  EXPECT_EQ(disk.RaidType, -1);
  EXPECT_EQ(disk.GetProductId(), 0xFFFF);
  EXPECT_EQ(disk.GetVendorId(), 0xFFFF);
  EXPECT_EQ(disk.GetCustomerCode(), 0);
  EXPECT_EQ(disk.GetCustomerCodeName(), L"UNKNOWN");
  EXPECT_FALSE(disk.IsNVMe());
}

TEST(DiskModel, CustomerCodesOutsideOneToNineAreUnknown) {
  const std::pair<std::int32_t, const wchar_t*> cases[] = {
      {0, L"UNKNOWN"},  {1, L"NORDA"},    {2, L"KESTO"},          {3, L"OSTRA"}, {4, L"PELIX"},
      {5, L"MAREN"},    {6, L"COMMON"},   {7, L"ULVEN"},          {8, L"TAVIR"}, {9, L"QUELM"},
      {10, L"UNKNOWN"}, {-1, L"UNKNOWN"}, {INT32_MIN, L"UNKNOWN"}};
  // One disk takes the codes in turn, so an invalid code must also replace the name left by the
  // one before it.
  CDiskSataBase disk;
  for (const auto& [code, name] : cases) {
    disk.SetCustomerCode(code);
    EXPECT_EQ(disk.GetCustomerCodeName(), name) << code;
  }
}

TEST(DiskModel, OnlyTheThreeNvmeTransportsMakeAnNvmeDisk) {
  CDiskSataBase disk;
  // 2 and 6 are the direct neighbours of the NVMe range 3 to 5.
  for (std::int32_t transport : {-1, 0, 1, 2, 6, INT32_MIN, INT32_MAX}) {
    disk.Transport = transport;
    EXPECT_FALSE(disk.IsNVMe()) << transport;
  }
  for (std::int32_t transport : {3, 4, 5}) {
    disk.Transport = transport;
    EXPECT_TRUE(disk.IsNVMe()) << transport;
  }
}

TEST(DiskModel, CapacityTextIsTheDecimalGigabytesAndGb) {
  CDiskSataBase disk;
  // 1,953,525,168 * 512 is 1,000,204,886,016, too large for 32 bits; the ull suffix keeps the
  // product in 64 bits before the division.
  disk.CapacityGB = static_cast<std::uint32_t>(1953525168ull * 512 / 1000000000);
  EXPECT_EQ(disk.GetCapacityText(), L"1000 GB");
  // The largest 32-bit value; formatted as a signed number it would come out as -1.
  disk.CapacityGB = 4294967295u;
  EXPECT_EQ(disk.GetCapacityText(), L"4294967295 GB");
}

TEST(DiskModel, UnsetDriveAndPortNumbersGiveInvalidHandlesWithoutOpeningAnything) {
  CDiskSataBase disk;
  EXPECT_EQ(disk.OpenDriveHandle(), platform::kInvalidHandle);
  EXPECT_EQ(disk.OpenScsiPortHandle(), platform::kInvalidHandle);
}

TEST(DiskModel, TextSettersKeepTheirOwnCopy) {
  CDiskSataBase disk;
  std::wstring model = L"Varnex QX211 SATA 512GB";
  disk.SetModelName(model);
  // Clearing the source shows that the disk does not refer to the caller's string.
  model.clear();
  disk.SetSerialNumber(L"SN1");
  disk.SetFirmwareRev(L"N1550X07");
  disk.SetVolumeText(L"C: D:");
  EXPECT_EQ(disk.GetModelName(), L"Varnex QX211 SATA 512GB");
  EXPECT_EQ(disk.GetSerialNumber(), L"SN1");
  EXPECT_EQ(disk.GetFirmwareRev(), L"N1550X07");
  EXPECT_EQ(disk.GetVolumeText(), L"C: D:");
}

}  // namespace
}  // namespace flox
