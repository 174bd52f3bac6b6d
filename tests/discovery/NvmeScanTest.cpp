// NVMe drives in the scan and the library's NVMe operations on the simulated controllers,
// behind the in-box driver and behind RST.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "discovery/DiskManager.h"
#include "nvme/DiskNVMeVarnex.h"
#include "platform/sim/StandInFirmware.h"
#include "support/SimulatedServices.h"
#include "support/TestLogFile.h"

namespace flox {
namespace {

using testing::SimulatedServices;

// Drive 1 names no driver and sits behind the in-box one, while drive 2 asks for RST. Drive 1 runs
// from slot 2 of 3, so a test can tell its running slot from slot 1. Drive 2 has a part number for
// a model: "I" at +11 and "L" at +13 make it a QP511.
constexpr const char* kMachine = R"({
  "drives": [
    {"number": 0, "model": "Varnex QX211 SATA 512GB", "serial": "SATA0", "scsi": {"port": 0, "bus": 0}},
    {"number": 1, "scsi": {"port": 0, "bus": 1},
     "nvme": {"model": "Varnex QC501 512GB", "serial": "NV1", "firmware": "5.1.0", "slots": 3, "active_slot": 2,
              "smart": {"temperature_kelvin": 310, "power_on_hours": 1234}, "vendor": {"family": "morvin"}}},
    {"number": 2, "scsi": {"port": 1, "bus": 4},
     "nvme": {"driver": "rst", "model": "QNT256AB1CDI-L9Z", "serial": "NV2", "firmware": "2.0.0",
              "apst": false}}
  ],
  "scsi_ports": [{"port": 1, "csmi": false}]
})";

// Scans the machine above before each test body, keeping the NVMe drives.
class NvmeScan : public ::testing::Test {
 protected:
  // The services have to exist before the scan, and the keep flag has to be set before it, because
  // a scan without the flag keeps no NVMe drive. A scan that fails here is reported, but the test
  // body still runs.
  NvmeScan() : services_(kMachine) {
    manager_ = CDiskManager::GetInstance();
    manager_->SetKeepNvmeDisks(true);
    EXPECT_EQ(manager_->ScanDisks(), 0);
  }
  // This body runs before services_ is destroyed, so the manager and its disks go while the
  // simulated machine still stands.
  ~NvmeScan() override { CDiskManager::DestroyInstance(); }

  // The index counts the kept NVMe disks, not the drive numbers: 0 is drive 1 and 1 is drive 2.
  // The result is null if the disk is of another class.
  CDiskNVMeBase* Nvme(int index) { return dynamic_cast<CDiskNVMeBase*>(manager_->GetNvmeDisk(index)); }

  // A stand-in image that carries revision, written to a file of the test's own.
  std::wstring ImageFile(const char* revision, std::size_t length = 10000) {
    // The header is copied over the start of the filler, so length must be at least the size of
    // the header.
    std::vector<char> image(length, 'Z');
    platform::sim::StandInFirmwareHeader header {};
    std::memcpy(header.Magic, platform::sim::kStandInMagic, sizeof(header.Magic));
    // The revision is padded with blanks and carries no closing zero. It must not be longer than
    // the field, because strlen alone bounds the copy.
    std::memset(header.Revision, ' ', sizeof(header.Revision));
    std::memcpy(header.Revision, revision, std::strlen(revision));
    header.ImageLength = static_cast<std::uint32_t>(length);
    std::memcpy(image.data(), &header, sizeof(header));
    // The name depends on the test alone, so a second call in the same test overwrites the first
    // file. A caller has to be done with one image before it asks for the next.
    const auto path = std::filesystem::temp_directory_path() /
                      (std::string("flox-nvme-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
    files_.push_back(path);
    return path.wstring();
  }

  void TearDown() override {
    // A path can be listed twice when a test writes two images. remove() only returns false for a
    // file that is already gone.
    for (const auto& file : files_) std::filesystem::remove(file);
  }

  SimulatedServices services_;
  CDiskManager* manager_ = nullptr;
  std::vector<std::filesystem::path> files_;
};

TEST_F(NvmeScan, NvmeDrivesAreClassifiedButNeverListed) {
  ASSERT_EQ(manager_->GetCount(), 1);
  EXPECT_EQ(manager_->GetDisk(0)->GetModelName(), L"Varnex QX211 SATA 512GB");
  ASSERT_EQ(manager_->GetNvmeCount(), 2);

  CDiskNVMeBase* inBox = Nvme(0);
  ASSERT_NE(dynamic_cast<CDiskNVMeVarnexMorvinPlus*>(inBox), nullptr);
  EXPECT_EQ(inBox->Transport, 3);
  EXPECT_EQ(inBox->GetSerialNumber(), L"NV1");
  EXPECT_EQ(inBox->GetFirmwareRev(), L"5.1.0");
  // The machine text gives this drive no size, and the 512GB in its name is not taken for one.
  EXPECT_EQ(inBox->CapacityGB, 256u);
  EXPECT_EQ(inBox->GetModelTypeName(), L"QC501");

  CDiskNVMeBase* rst = Nvme(1);
  ASSERT_NE(dynamic_cast<CDiskNVMeVarnexMorvinPlusQP511*>(rst), nullptr) << "part number with generation I";
  EXPECT_EQ(rst->Transport, 4);
  EXPECT_EQ(rst->ScsiPort, 1);
  EXPECT_EQ(rst->ScsiBus, 4);
}

TEST_F(NvmeScan, WithoutBeingAskedTheScanKeepsNoNvmeDrive) {
  // The fixture's scan has already kept two NVMe drives. The second scan must drop them and still
  // list one SATA drive, so its results replace the old ones and are not added to them.
  manager_->SetKeepNvmeDisks(false);
  EXPECT_EQ(manager_->ScanDisks(), 0);
  EXPECT_EQ(manager_->GetNvmeCount(), 0);
  EXPECT_EQ(manager_->GetCount(), 1);
}

TEST_F(NvmeScan, EitherDriverReadsIdentifySmartAndTheFirmwareSlots) {
  for (int index : {0, 1}) {
    CDiskNVMeBase* disk = Nvme(index);
    std::vector<std::uint8_t> data;
    std::int32_t length = 0;
    ASSERT_TRUE(disk->GetIdentify(data, length)) << index;
    EXPECT_EQ(length, 4096);
    EXPECT_EQ(std::string(data.begin() + 4, data.begin() + 7), index == 0 ? "NV1" : "NV2");

    // Both start with values the call has to change: NVMe has no threshold table, so the length
    // must come back as 0 and not stay at -1.
    std::vector<std::uint8_t> thresholds {1};
    std::int32_t thresholdsLength = -1;
    ASSERT_TRUE(disk->GetSMARTData(data, length, thresholds, thresholdsLength)) << index;
    EXPECT_EQ(length, 512);
    EXPECT_EQ(thresholdsLength, 0);
    if (index == 0) {
      // SMART fields are little-endian. 310 is 0x0136, so byte 1 holds 0x36 and byte 2 holds 0x01;
      // the shift binds tighter than the "or". Only drive 1 has SMART values in the machine text.
      EXPECT_EQ(data[1] | data[2] << 8, 310);
      EXPECT_EQ(data[128] | data[129] << 8, 1234);
    }

    ASSERT_TRUE(disk->GetFWSlotInfo(data, length)) << index;
    // The low three bits of the first byte of the slot log give the active slot. Drive 2 names
    // none in the machine text and runs from slot 1.
    EXPECT_EQ(data[0] & 7, index == 0 ? 2 : 1);
    ASSERT_TRUE(disk->GetNamespaceIdentify(data, length)) << index;
  }
}

TEST_F(NvmeScan, UpdateLeavesTheDriveOnTheNewRevisionInItsRunningSlot) {
  for (int index : {0, 1}) {
    CDiskNVMeBase* disk = Nvme(index);
    ASSERT_EQ(disk->UpdateFW(nullptr, ImageFile(index == 0 ? "5.2.0" : "2.1.0"), nullptr), 1) << index;
    std::vector<std::uint8_t> data;
    std::int32_t length = 0;
    ASSERT_TRUE(disk->GetIdentify(data, length));
    // The firmware revision starts at byte 64 of the Identify data. Reading it again from the
    // controller shows that the new image is running, which the return value alone would not.
    EXPECT_EQ(std::string(data.begin() + 64, data.begin() + 69), index == 0 ? "5.2.0" : "2.1.0");
    ASSERT_TRUE(disk->GetFWSlotInfo(data, length));
    EXPECT_EQ(data[0] & 7, index == 0 ? 2 : 1) << "the image went into the slot the firmware ran from";
  }
}

TEST_F(NvmeScan, ARejectedImageLeavesTheOldRevision) {
  CDiskNVMeBase* disk = Nvme(0);
  // Not a stand-in image: the controller refuses to commit it.
  const std::wstring bad = ImageFile("x", 64);
  // ImageFile serves here for a path that is removed after the test. Opening the file again
  // empties it, and the 64 letters leave nothing of the valid header.
  std::vector<char> junk(64, 'J');
  std::ofstream(std::filesystem::path(bad), std::ios::binary).write(junk.data(), 64);
  EXPECT_EQ(disk->UpdateFW(nullptr, bad, nullptr), 0) << "the controller's refusal of the commit fails the update";
  std::vector<std::uint8_t> data;
  std::int32_t length = 0;
  ASSERT_TRUE(disk->GetIdentify(data, length));
  EXPECT_EQ(std::string(data.begin() + 64, data.begin() + 69), "5.1.0");
}

TEST_F(NvmeScan, ApstIsReadAndSwitchedWhereTheControllerHasIt) {
  std::vector<std::uint8_t> table(4096);
  std::uint32_t dword0 = 0;
  CDiskNVMeBase* inBox = Nvme(0);
  ASSERT_TRUE(inBox->GetAPSTFeature(0, table.data(), &dword0));
  // Bit 0 of the feature's dword is the enable switch: on at first, and off once
  // SetAPSTEnabled(false) has gone through. The contents of the table are not checked.
  EXPECT_EQ(dword0, 1u);
  ASSERT_TRUE(inBox->SetAPSTEnabled(false));
  ASSERT_TRUE(inBox->GetAPSTFeature(0, table.data(), &dword0));
  EXPECT_EQ(dword0, 0u);
  // The Morvin family sends Set Features in its vendor form; without the vendor-mode
  // bracket (flag 0) it goes out after the vendor mode was switched off again, and this
  // controller refuses it (command sequence error): no success is reported.
  testing::TestLogFile log;
  EXPECT_FALSE(inBox->SetAPSTIdleTimes(10, 20, 30, 40));
  // Only the last message is compared, so the call may log other lines before it.
  EXPECT_EQ(log.Messages().back(),
            "[ERROR] NVMe_SetFeature failed - SCT=0x0, SC=0xC, NVME_STATUS_COMMAND_SEQUENCE_ERROR");

  CDiskNVMeBase* withoutApst = Nvme(1);
  // The machine text turns APST off for this controller, so reading and switching must both fail.
  EXPECT_FALSE(withoutApst->GetAPSTFeature(0, table.data(), &dword0));
  EXPECT_FALSE(withoutApst->SetAPSTEnabled(true));
}

TEST_F(NvmeScan, RawLogPagesGoToAFileUnchanged) {
  const auto path = std::filesystem::temp_directory_path() / "flox-nvme-log-page.bin";
  files_.push_back(path);
  ASSERT_TRUE(Nvme(0)->GetLogPage_BIN(0x102, path.wstring()));  // log 0x02: the low 8 bits
  // The file holds the full 4096 bytes, although GetSMARTData reports only 512 for SMART data.
  EXPECT_EQ(std::filesystem::file_size(path), 4096u);
  testing::TestLogFile log;
  EXPECT_FALSE(Nvme(0)->GetLogPage_BIN(0x7F, path.wstring()));
  // Exactly one line is expected, and the assertion also keeps the index below from reaching into
  // an empty list.
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0], "[WARNING] NVMe_GetLogPage(127) failed - SCT=0x1, SC=0x9, NVME_STATUS_INVALID_LOG_PAGE");
}

}  // namespace
}  // namespace flox

namespace flox {
namespace {

// Holds no machine of its own: each test creates its SimulatedServices first and then calls
// Scan(), which would otherwise not see that test's drives.
class NvmeRaidSearch : public ::testing::Test {
 protected:
  // The manager is one shared object. Left alive, it would carry its disks and the keep flag into
  // the next test.
  ~NvmeRaidSearch() override { CDiskManager::DestroyInstance(); }

  CDiskManager* Scan() {
    CDiskManager* manager = CDiskManager::GetInstance();
    manager->SetKeepNvmeDisks(true);
    EXPECT_EQ(manager->ScanDisks(), 0);
    return manager;
  }
};

TEST_F(NvmeRaidSearch, ARaidDriveThatAnswersTheInBoxRouteIsClassifiedAndNotListed) {
  testing::TestLogFile log;
  SimulatedServices services(R"({"drives": [
    {"number": 0, "bus_type": 8, "scsi": {"port": 2, "bus": 0}, "nvme": {"model": "Varnex QP601", "serial": "R0"}}]})");
  CDiskManager* manager = Scan();
  EXPECT_EQ(manager->GetCount(), 0);
  ASSERT_EQ(manager->GetNvmeCount(), 1);
  // The transport tells which route answered, here the same 3 as for a plain in-box drive, while
  // the bus type still says RAID (8).
  EXPECT_EQ(manager->GetNvmeDisk(0)->Transport, 3);
  EXPECT_EQ(manager->GetNvmeDisk(0)->BusType, 8);
  EXPECT_NE(dynamic_cast<CDiskNVMeVarnexMorvin2*>(manager->GetNvmeDisk(0)), nullptr);
  // The search finds the drive by its first route: none of its ATA route lines is written.
  for (const std::string& line : log.Messages()) EXPECT_EQ(line.find("RAID"), std::string::npos) << line;
}

TEST_F(NvmeRaidSearch, AnNvmeFirstMemberEndsTheSearchAndLaterMembersAreNotExamined) {
  // With an empty route list the array's own drive answers nothing, so the search has to go on to
  // the members behind port 2.
  SimulatedServices services(R"({
    "drives": [{"number": 0, "bus_type": 8, "routes": [], "scsi": {"port": 2, "bus": 0}}],
    "scsi_ports": [{"port": 2, "raid_type": 1, "drives": [
      {"sas_address": "5000030000000001", "nvme": {"model": "Varnex QP100", "serial": "M1"}},
      {"sas_address": "5000c500a1b2c302", "model": "Varnex QX211 SATA 128GB", "serial": "M2", "sectors": 250069680}]}]})");
  CDiskManager* manager = Scan();
  EXPECT_EQ(manager->GetCount(), 0) << "the SATA member after it is never read";
  ASSERT_EQ(manager->GetNvmeCount(), 1);
  const CDisk* member = manager->GetNvmeDisk(0);
  EXPECT_NE(dynamic_cast<const CDiskNVMeVarnexQuillon*>(member), nullptr);
  EXPECT_EQ(member->Transport, 5);
  EXPECT_EQ(member->RaidType, 1);
  // The address 5000030000000001 begins with the bytes 50, 00, 03, so byte 2 gives 3. The bus of
  // the array's drive, 0, is not used.
  EXPECT_EQ(member->ScsiBus, 3) << "the path number, byte 2 of the member's SAS address";
  // The count of 0 could also come from a member that was read and then dropped. An empty trace
  // shows that no command reached it.
  EXPECT_TRUE(services.machine().FindPort(2)->members()[1].drive->trace().empty());
}

}  // namespace
}  // namespace flox
