/*
 * Checks how the disk classes answer operations they do not support, and what the maker's classes
 * know about themselves. A refused call returns 0, false or "UNKNOWN" and writes one error line.
 * That line names the class whose implementation answered, so it shows how far up the hierarchy
 * the call went. The tests of refusals compare the whole log, which makes silence a checked result
 * as well.
 */
#include <gtest/gtest.h>

#include <memory>

#include "disk/DiskSataVarnex.h"
#include "disk/DriveKind.h"
#include "support/TestLogFile.h"

namespace flox {
namespace {

// The log is compared as exact text, so a change to the message must be made here too.
std::string Unsupported(const std::string& name) {
  return "[ERROR][" + name + "] This disk doesn't support this feature!!!";
}

TEST(DiskClasses, EveryFeatureAPlainDiskLacksIsRefusedUnderItsQualifiedName) {
  testing::TestLogFile log;
  CDiskSataBase disk;
  std::wstring path = L"out.csv";
  // A start value other than 0, so that a refused GetSTDFALog_DefectList that cleared the count
  // would be noticed below.
  std::int32_t count = 7;

  EXPECT_EQ(disk.GetUARTLog(path, 0, 1, nullptr, nullptr), 0);
  EXPECT_EQ(disk.GetSTDFALog_DefectList(0, path, count), 0);
  EXPECT_EQ(disk.GetModelTypeName(), L"UNKNOWN");
  EXPECT_EQ(disk.GetInternalFWVersion(), L"UNKNOWN");
  EXPECT_FALSE(disk.CreateInterface());
  EXPECT_EQ(disk.UpdateCustomerCode(), 0);
  // Both arguments are refused, and under CDiskSataBase, which answers this call itself; the calls
  // above go up to CDisk.
  EXPECT_FALSE(disk.SetSecureErase(1));
  EXPECT_FALSE(disk.SetSecureErase(0));
  EXPECT_EQ(count, 7);

  const std::vector<std::string> expected = {
      Unsupported("CDisk::GetUARTLog"),
      Unsupported("CDisk::GetSTDFALog_DefectList"),
      Unsupported("CDisk::GetModelTypeName"),
      Unsupported("CDisk::GetInternalFWVersion"),
      Unsupported("CDisk::CreateInterface"),
      Unsupported("CDisk::UpdateCustomerCode"),
      Unsupported("CDiskSataBase::SetSecureErase"),
      Unsupported("CDiskSataBase::SetSecureErase"),
  };
  EXPECT_EQ(log.Messages(), expected);
}

TEST(DiskClasses, TheBaseDiskRefusesTheSataOperationsAndLeavesOutParametersAlone) {
  testing::TestLogFile log;
  CDisk disk;
  // The out-parameters start with distinct values that are neither empty nor zero, so a refusal
  // that cleared or resized one would fail the comparisons after the calls.
  std::vector<std::uint8_t> buffer {1, 2, 3};
  std::vector<std::uint8_t> thresholds {4};
  std::int32_t length = 99;
  std::int32_t thresholdsLength = 98;
  std::wstring ppid = L"KR0";
  EXPECT_FALSE(disk.GetIdentify(buffer, length));
  EXPECT_FALSE(disk.ReadFirmwareRevision(ppid));
  EXPECT_FALSE(disk.GetSMARTData(buffer, length, thresholds, thresholdsLength));
  EXPECT_FALSE(disk.NORDA_Get_ePPID(ppid));
  EXPECT_FALSE(disk.NORDA_Set_ePPID(L"A02"));
  EXPECT_FALSE(disk.SendStandByImmediate());
  EXPECT_EQ(disk.UpdateFW(nullptr, L"fw.bin", nullptr), 0);
  EXPECT_EQ(buffer, (std::vector<std::uint8_t> {1, 2, 3}));
  EXPECT_EQ(length, 99);
  EXPECT_EQ(thresholdsLength, 98);
  EXPECT_EQ(ppid, L"KR0");
  EXPECT_EQ(log.Messages(), (std::vector<std::string> {
                                Unsupported("CDisk::GetIdentify"),
                                Unsupported("CDisk::ReadFirmwareRevision"),
                                Unsupported("CDisk::GetSMARTData"),
                                Unsupported("CDisk::NORDA_Get_ePPID"),
                                Unsupported("CDisk::NORDA_Set_ePPID"),
                                Unsupported("CDisk::SendStandByImmediate"),
                                Unsupported("CDisk::UpdateFW"),
                            }));
}

// The model-type name is the catalog row's (the rows are the drive catalog's; this one stands
// in for any), told without a log line; a maker disk no factory stamped claims none.
TEST(DiskClasses, MakerDrivesCarryTheOemFlagAndTheirRowsModelTypeName) {
  // One row serves the six classes, although it names QX301: stamping does not compare the row
  // with the disk's class. The row is declared before the disks and so outlives them, which
  // matters because GetCatalogRow returns its address.
  constexpr DriveKind kRow {
      DriveBus::Sata, SataDiskClass::VarnexQX301, L"CDiskSataVarnexQB301", L"kind", L"type", 0x1234, 0x5678, true, 0};
  std::unique_ptr<CDiskSataVarnexBase> disks[] = {
      std::make_unique<CDiskSataVarnexBase>(),  std::make_unique<CDiskSataVarnexBootMode>(),
      std::make_unique<CDiskSataVarnexQX211>(), std::make_unique<CDiskSataVarnexQX213>(),
      std::make_unique<CDiskSataVarnexQX301>(), std::make_unique<CDiskSataVarnexQB301>(),
  };
  // Opened after the disks are built, so the empty log at the end speaks for the calls in the
  // loop.
  testing::TestLogFile log;
  for (std::unique_ptr<CDiskSataVarnexBase>& disk : disks) {
    EXPECT_EQ(disk->OemFlag, 1);
    // Before stamping, the answer is the same text a plain disk gives, but without the error line
    // that CDisk::GetModelTypeName writes.
    EXPECT_EQ(disk->GetModelTypeName(), L"UNKNOWN");
    disk->StampCatalogRow(kRow);
    EXPECT_EQ(disk->GetCatalogRow(), &kRow);
    EXPECT_EQ(disk->GetModelTypeName(), L"type");
    // Product id comes before vendor id in the row; the two values differ so that a swap would be
    // caught.
    EXPECT_EQ(disk->GetProductId(), 0x1234);
    EXPECT_EQ(disk->GetVendorId(), 0x5678);
  }
  EXPECT_EQ(CDiskSataBase().OemFlag, 0);
  EXPECT_TRUE(log.Messages().empty());
}

TEST(DiskClasses, ABootModeDriveHasNoInternalVersionAndReadsNoCustomerCode) {
  testing::TestLogFile log;
  CDiskSataVarnexBootMode disk;
  // Set beforehand so that the refused update can be seen to leave the code at 1 and not reset it
  // to 0.
  disk.SetCustomerCode(1);
  EXPECT_EQ(disk.GetInternalFWVersion(), L"UNKNOWN");
  // Checked at this point because the next call does log: the missing internal version is a normal
  // answer here, the customer code update a refusal.
  EXPECT_TRUE(log.Messages().empty());
  EXPECT_EQ(disk.UpdateCustomerCode(), 0);
  EXPECT_EQ(disk.GetCustomerCode(), 1);
  EXPECT_EQ(log.Messages(), std::vector<std::string> {Unsupported("CDiskSataVarnexBootMode::UpdateCustomerCode")});
}

TEST(DiskClasses, TheQX301sOwnOperationsAreRefusedUnderTheMakerBasesName) {
  testing::TestLogFile log;
  // The QX211 class has no versions of these operations, so the calls land in the maker's base.
  // The log names that base and not the class of the object.
  CDiskSataVarnexQX211 disk;
  std::vector<std::uint8_t> bytes;
  VthRequest request;
  std::int32_t value = 0;
  EXPECT_EQ(disk.SetUartLogMode(1), 0);
  EXPECT_EQ(disk.ReadPage(0, bytes), 0);
  EXPECT_EQ(disk.GetMaxVth(request, value), 0);
  EXPECT_EQ(disk.GetVarnexSMARTLog(bytes), 0);
  EXPECT_EQ(log.Messages(), (std::vector<std::string> {
                                Unsupported("CDiskSataVarnexBase::SetUartLogMode"),
                                Unsupported("CDiskSataVarnexBase::ReadPage"),
                                Unsupported("CDiskSataVarnexBase::GetMaxVth"),
                                Unsupported("CDiskSataVarnexBase::GetVarnexSMARTLog"),
                            }));
}

TEST(DiskClasses, TheVendorModeKeyCanBeReplaced) {
  CDiskSataVarnexQX301 disk;
  EXPECT_EQ(disk.GetVendorModeKey(), kDefaultVendorModeKey);
  // A successful set returns 1, in contrast to the 0 of the refused operations above.
  EXPECT_EQ(disk.SetVendorModeKey(0x1234), 1);
  EXPECT_EQ(disk.GetVendorModeKey(), 0x1234u);
}

}  // namespace
}  // namespace flox
