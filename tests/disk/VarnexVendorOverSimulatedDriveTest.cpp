// The maker's vendor-unique operations against simulated drives: vendor mode and its key,
// the reads, the identity changes and the erase counts, over ATA and SAT pass-through.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "ata/CommandErrors.h"
#include "disk/DiskSataVarnex.h"
#include "platform/TextCodec.h"
#include "support/SimMachineFixture.h"
#include "support/TestLogFile.h"

namespace flox {
namespace {

using platform::sim::SimSataDrive;

// Drive 0 answers ATA pass-through, drive 1 only SAT; drive 2 expects another key; drive
// 3 aborts the parameter command of the internal-version read (A013h).
constexpr std::string_view kMachine = R"({"drives": [
  {"number": 0, "model": "Varnex QX211 SATA 512GB", "serial": "VX2110000001", "firmware": "N1550X07",
   "sectors": 500118192,
   "vendor": {"internal_version": "QX211-7.1.3", "customer_code": 2,
              "nand_parameters": [4, 2, 1, 10, 256, 2, 10], "erase_counts": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]}},
  {"number": 1, "routes": ["sat"], "model": "Varnex QX211 SATA 512GB", "serial": "VX2110000002",
   "firmware": "N1550X07", "sectors": 500118192, "vendor": {"internal_version": "QX211-7.1.3"}},
  {"number": 2, "model": "Varnex QX211 SATA 512GB", "serial": "VX2110000003", "firmware": "N1550X07",
   "sectors": 500118192, "vendor": {"mode_key": 4660}},
  {"number": 3, "model": "Varnex QX211 SATA 512GB", "serial": "VX2110000004", "firmware": "N1550X07",
   "sectors": 500118192, "vendor": {"abort": [40979]}}
]})";

class VarnexVendorOverSimulatedDrive : public ::testing::Test {
 protected:
  // The drive's disk object as the factory fills it.
  void Address(CDiskSataVarnexQX211& disk, int number) {
    disk.PhysicalDriveNo = number;
    disk.Transport = number == 1 ? TRANSPORT_SCSI_SAT : TRANSPORT_ATA_PT;
    disk.SetModelName(platform::AnsiToWide(Drive(number).model()));
    disk.SetSerialNumber(platform::AnsiToWide(Drive(number).serial()));
  }
  SimSataDrive& Drive(int number) { return *fixture_.machine().Drive(number); }
  // Features of the FFh commands the drive received, in order.
  std::vector<int> VendorFeatures(int number) {
    std::vector<int> features;
    for (const auto& entry : Drive(number).trace()) {
      if (entry.registers.command == 0xFF) features.push_back(entry.registers.features);
    }
    return features;
  }

  testing::TestLogFile log_;
  testing::SimMachineFixture fixture_ {kMachine};
};

TEST_F(VarnexVendorOverSimulatedDrive, TheInternalVersionAndCustomerCodeComeBackOverBothRoutes) {
  for (int number : {0, 1}) {
    CDiskSataVarnexQX211 disk;
    Address(disk, number);
    EXPECT_EQ(disk.GetInternalFWVersion(), L"QX211-7.1.3") << number;
    EXPECT_EQ(disk.UpdateCustomerCode(), 1);
    EXPECT_EQ(disk.GetCustomerCode(), number == 0 ? 2 : 1);
    // Enable (parameter, execute), then the operation (parameter, execute), twice.
    EXPECT_EQ(VendorFeatures(number), (std::vector<int> {0, 1, 0, 1, 0, 1, 0, 1})) << number;
  }
  EXPECT_TRUE(log_.Messages().empty());
}

TEST_F(VarnexVendorOverSimulatedDrive, AKeyThatIsNotTheDrivesFailsEveryOperationWithItsLogLine) {
  CDiskSataVarnexQX211 disk;
  Address(disk, 2);
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint32_t> words;
  EXPECT_EQ(disk.GetInternalFWVersion(), L"");
  EXPECT_EQ(disk.GetDeviceInfo(bytes), 0);
  EXPECT_EQ(disk.GetNandParam(words), 0);
  EXPECT_EQ(disk.GetPECount(words), 0);
  EXPECT_EQ(disk.ChangeSerialNumber(L"NEW"), 0);
  EXPECT_EQ(Drive(2).serial(), "VX2110000003");
  const auto messages = log_.Messages();
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "SATA Enable VuCmd Failed !!!"), 5);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "CMD(00ff) FAIL!! : ErrorCode(5),GetLastError(0)"), 5);
  // Only the enable exchange was tried each time.
  EXPECT_EQ(VendorFeatures(2), (std::vector<int> {0, 1, 0, 1, 0, 1, 0, 1, 0, 1}));

  disk.SetVendorModeKey(4660);
  EXPECT_EQ(disk.GetInternalFWVersion(), L"N1550X07");
}

TEST_F(VarnexVendorOverSimulatedDrive, AFailedParameterCommandIsNotFollowedByItsExecuteCommand) {
  CDiskSataVarnexQX211 disk;
  Address(disk, 3);
  EXPECT_EQ(disk.GetInternalFWVersion(), L"");
  EXPECT_EQ(VendorFeatures(3), (std::vector<int> {0, 1, 0}));
}

TEST_F(VarnexVendorOverSimulatedDrive, SerialAndModelAreCutOrPaddedAndIdentifyReportsThem) {
  CDiskSataVarnexQX211 disk;
  Address(disk, 0);
  EXPECT_EQ(disk.ChangeSerialNumber(L"ABCDEFGHIJKLMNOPQRSTUVWXY"), 1);
  EXPECT_EQ(Drive(0).serial(), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(disk.ChangeSerialNumber(L"SN123"), 1);
  std::vector<std::uint8_t> identify;
  std::int32_t length = 0;
  ASSERT_TRUE(disk.GetIdentify(identify, length));
  // Words 10-19 in ATA order: "SN123" and fifteen blanks, two bytes of a pair swapped.
  EXPECT_EQ(std::string(identify.begin() + 20, identify.begin() + 40), "NS21 3" + std::string(14, ' '));
  EXPECT_EQ(disk.ChangeModelNumber(L"Varnex QX211 SATA 2TB"), 1);
  EXPECT_EQ(Drive(0).model(), "Varnex QX211 SATA 2TB");
  EXPECT_EQ(log_.Messages(),
            (std::vector<std::string> {
                "[INFO][CDiskSataVarnexBase::ChangeSerialNumber-2332] Disks serial number(VX2110000001) will be "
                "changed to (ABCDEFGHIJKLMNOPQRSTUVWXY)",
                "[INFO][CDiskSataVarnexBase::ChangeSerialNumber-2332] Disks serial number(VX2110000001) will be "
                "changed to (SN123)",
                "[INFO][CDiskSataVarnexBase::ChangeModelNumber-2373] Disks ModelName(Varnex QX211 SATA 512GB) will "
                "be changed to (Varnex QX211 SATA 2TB)"}));
}

TEST_F(VarnexVendorOverSimulatedDrive, EraseCountsAreWrittenForEveryBlockAndReadBack) {
  CDiskSataVarnexQX211 disk;
  Address(disk, 0);
  const std::array<std::uint32_t, 10> written {90, 91, 92, 93, 94, 95, 96, 97, 98, 99};
  EXPECT_EQ(disk.SetPECounts(written), 1);
  std::vector<std::uint32_t> counts;
  ASSERT_EQ(disk.GetPECount(counts), 1);
  EXPECT_EQ(counts, std::vector<std::uint32_t>(written.begin(), written.end()));

  // LogTotBlcks is 10: twelve counts belong to another drive and are not written at all.
  const std::array<std::uint32_t, 12> tooMany {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(disk.SetPECounts(tooMany), 0);
  ASSERT_EQ(disk.GetPECount(counts), 1);
  EXPECT_EQ(counts, std::vector<std::uint32_t>(written.begin(), written.end()));

  EXPECT_EQ(disk.SetPECounts({}), 0);
  EXPECT_EQ(log_.Messages().back(), "[ERROR][CDiskSataVarnexBase::SetPECounts-411] Check Erasecount(0)");
}

}  // namespace
}  // namespace flox
