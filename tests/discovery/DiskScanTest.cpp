// The scan over small simulated machines: which drives are kept, in which slot, by which
// route, and what the scan writes to the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/DiskManager.h"
#include "disk/Disk.h"
#include "support/SimulatedServices.h"
#include "support/TestLogFile.h"

namespace flox {
namespace {

using testing::SimulatedServices;

// One drive description of a machine file.
std::string Drive(int number, std::string_view model, std::string_view extra = "", std::uint64_t sectors = 1000215216) {
  // The drive number also serves as serial number and SCSI bus, so each drive can be told apart.
  // The default sector count is 512 GB: 1000215216 * 512 bytes = 512110190592.
  std::string text = "{\"number\": " + std::to_string(number) + ", \"model\": \"" + std::string(model) +
                     "\", \"serial\": \"SN" + std::to_string(number) + "\", \"sectors\": " + std::to_string(sectors) +
                     ", " + "\"scsi\": {\"port\": 0, \"bus\": " + std::to_string(number) + "}";
  // The extra text is inserted as it stands, so it must be complete JSON members without a leading
  // comma, such as "routes": ["sat"].
  if (!extra.empty()) text += ", " + std::string(extra);
  return text + "}";
}

std::string Machine(const std::vector<std::string>& drives) {
  std::string text = "{\"drives\": [";
  // The comma goes before every entry but the first. An empty vector gives a valid empty list.
  for (std::size_t i = 0; i < drives.size(); ++i) text += (i ? ", " : "") + drives[i];
  return text + "]}";
}

class DiskScan : public ::testing::Test {
 protected:
  // The manager is a single shared instance, so it is destroyed after each test to keep its disks
  // and settings out of the next one. The simulated services are local to the test body and are
  // already gone by then.
  ~DiskScan() override { CDiskManager::DestroyInstance(); }

  // Scans and returns the drive numbers of the kept disks, slot by slot.
  std::vector<int> Scan() {
    // The simulated services must exist before this call, because the scan reads the machine
    // through them.
    CDiskManager* manager = CDiskManager::GetInstance();
    EXPECT_EQ(manager->ScanDisks(), 0);
    std::vector<int> numbers;
    for (int i = 0; i < manager->GetCount(); ++i) numbers.push_back(manager->GetDisk(i)->PhysicalDriveNo);
    return numbers;
  }
  // The pointer is good until the next scan, which replaces the disk objects, so fetch it again
  // after each Scan(). A slot past the end gives null.
  CDisk* Slot(int index) { return CDiskManager::GetInstance()->GetDisk(index); }
};

TEST_F(DiskScan, AMachineWithoutDrivesGivesAnEmptyList) {
  SimulatedServices services("{}");
  EXPECT_TRUE(Scan().empty());
  EXPECT_EQ(Slot(0), nullptr);
}

struct ModelCase {
  const char* model;
  bool kept;
};

// Combines the scan helpers of DiskScan with one model name per run.
class ProductNames : public DiskScan, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(ProductNames, OnlyTheFourProductNamesAreKept) {
  // Every case uses the same 512 GB sector count, so a "128GB" name is kept although the size does
  // not match: the name alone decides here.
  SimulatedServices services(Machine({Drive(0, GetParam().model)}));
  EXPECT_EQ(Scan().size(), GetParam().kept ? 1u : 0u) << GetParam().model;
}

// Letter case and leading blanks do not matter, but the rest of the name must match in full: a
// trailing " X", another model number or the size 2TB drops the drive. The tests are named by
// index because test names allow no blanks.
INSTANTIATE_TEST_SUITE_P(
    Models, ProductNames,
    ::testing::Values(ModelCase {"Varnex QX211 SATA 128GB", true}, ModelCase {"Varnex QX211 SATA 256GB", true},
                      ModelCase {"Varnex QX211 SATA 512GB", true}, ModelCase {"Varnex QX211 SATA 1TB", true},
                      ModelCase {"varnex qx211 sata 512gb", true}, ModelCase {"   Varnex QX211 SATA 512GB", true},
                      ModelCase {"Varnex QX211 SATA 2TB", false}, ModelCase {"Varnex QX213 SATA 512GB", false},
                      ModelCase {"Varnex QX211 SATA 512GB X", false}, ModelCase {"Other Maker SSD 512GB", false}),
    [](const auto& info) { return "Model" + std::to_string(info.index); });

TEST_F(DiskScan, AKeptDriveCarriesItsAddressIdentityAndVolumes) {
  SimulatedServices services(R"({
    "drives": [{"number": 3, "model": "Varnex QX211 SATA 512GB", "serial": "SN3", "firmware": "N1550X07",
                "sectors": 1000215216, "form_factor": 7, "scsi": {"port": 2, "bus": 1},
                "volumes": ["C", "E"]}]
  })");
  // An ASSERT, since Slot(0) is dereferenced on the next line and would be null after an empty
  // scan.
  ASSERT_EQ(Scan(), std::vector<int> {3});
  const CDisk& disk = *Slot(0);
  EXPECT_EQ(disk.Transport, 0) << "ATA pass-through answered";
  EXPECT_EQ(disk.ScsiPort, 2);
  EXPECT_EQ(disk.ScsiBus, 1);
  // The machine names no bus type, so this is the simulated drive's default; 11 is the Windows
  // value for SATA.
  EXPECT_EQ(disk.BusType, 11);
  EXPECT_EQ(disk.GetVolumeText(), L"C,E");
  EXPECT_EQ(disk.GetSerialNumber(), L"SN3");
  EXPECT_EQ(disk.GetFirmwareRev(), L"N1550X07");
  // 1000215216 sectors of 512 bytes are 512.1 decimal gigabytes, cut to 512.
  EXPECT_EQ(disk.CapacityGB, 512u);
  EXPECT_EQ(disk.FormFactor, 7);
  EXPECT_EQ(disk.GetCustomerCode(), 1);
}

TEST_F(DiskScan, ASatOnlyDriveIsKeptWithTransport1) {
  // With the ATA pass-through route missing, the scan falls back to SAT. A drive that offers both
  // is listed with transport 0.
  SimulatedServices services(Machine({Drive(0, "Varnex QX211 SATA 256GB", R"("routes": ["sat"])")}));
  ASSERT_EQ(Scan().size(), 1u);
  EXPECT_EQ(Slot(0)->Transport, 1);
}

// It may be a disk of another kind (SCSI, virtual) as well as a drive that does not answer:
// the reason is worth a line, not an error.
TEST_F(DiskScan, ADriveThatAnswersNeitherRouteIsPassedOverWithItsReason) {
  testing::TestLogFile log;
  SimulatedServices services(
      Machine({Drive(0, "Varnex QX211 SATA 256GB", R"("routes": [])"), Drive(1, "Varnex QX211 SATA 128GB")}));
  // Drive 1 takes slot 0: slots are filled without gaps, whatever the drive numbers.
  EXPECT_EQ(Scan(), std::vector<int> {1});
  // The whole log is compared, so this also shows that the listed drive 1 writes no line.
  EXPECT_EQ(log.Messages(), std::vector<std::string> {"[INFO][CDiskManager::ScanDisks] drive 0 is not listed: it "
                                                      "answers no IDENTIFY DEVICE (ATA pass-through error 4, SAT "
                                                      "error 12)"});
}

TEST_F(DiskScan, AnAbsentDriveNumberDoesNotEndTheWalk) {
  // The walk meets a foreign model at 0, an absent drive at 1, no entry at 3 and a failing open at
  // 4. None of them may stop it before 5.
  SimulatedServices services(
      Machine({Drive(0, "Other Maker SSD"), Drive(1, "Varnex QX211 SATA 512GB", R"("present": false)"),
               Drive(2, "Varnex QX211 SATA 512GB"), Drive(4, "Varnex QX211 SATA 1TB", R"("faults": {"open": true})"),
               Drive(5, "Varnex QX211 SATA 128GB")}));
  EXPECT_EQ(Scan(), (std::vector<int> {2, 5}));
}

TEST_F(DiskScan, DriveNumbers20AndUpAreNeverSeen) {
  // Three drives of the same kept model, so only the number decides. The walk covers 0 to 19.
  SimulatedServices services(Machine({Drive(19, "Varnex QX211 SATA 512GB"), Drive(20, "Varnex QX211 SATA 512GB"),
                                      Drive(21, "Varnex QX211 SATA 512GB")}));
  EXPECT_EQ(Scan(), std::vector<int> {19});
}

TEST_F(DiskScan, DrivesTheModelTableRejectsAreStillListed) {
  // The list shows them as not supported: a "1TB" drive of 1000 decimal gigabytes, and a
  // drive whose form factor no table row names.
  SimulatedServices services(Machine(
      {Drive(0, "Varnex QX211 SATA 1TB", "", 1953525168), Drive(1, "Varnex QX211 SATA 512GB", R"("form_factor": 5)")}));
  ASSERT_EQ(Scan(), (std::vector<int> {0, 1}));
  EXPECT_EQ(Slot(0)->GetCapacityText(), L"1000 GB");
  EXPECT_EQ(Slot(1)->FormFactor, 5);
}

TEST_F(DiskScan, ARaidDriveThatAnswersDirectlyIsTreatedLikeAnyOther) {
  // Bus type 8 is the Windows value for RAID. The drive answers ATA pass-through itself, so it
  // gets transport 0 and not the adapter's transport 2.
  SimulatedServices services(Machine({Drive(0, "Varnex QX211 SATA 512GB", R"("bus_type": 8)")}));
  ASSERT_EQ(Scan().size(), 1u);
  EXPECT_EQ(Slot(0)->BusType, 8);
  EXPECT_EQ(Slot(0)->Transport, 0);
}

// A drive on the NVMe bus takes the NVMe routes only: one that answers neither is skipped
// without an ATA command, and the log says why it is not listed.
TEST_F(DiskScan, AnNvmeBusDriveThatAnswersNoNvmeRouteIsSkippedWithItsReason) {
  testing::TestLogFile log;
  // Bus type 17 is the Windows value for NVMe. The model name is one the scan keeps and the ATA
  // routes are left at their defaults, so only the bus type can cause the skip.
  SimulatedServices services(Machine({Drive(1, "Varnex QX211 SATA 512GB", R"("bus_type": 17)")}));
  EXPECT_TRUE(Scan().empty());
  EXPECT_TRUE(services.machine().Drive(1)->trace().empty()) << "no ATA command goes to an NVMe bus drive";
  EXPECT_EQ(log.Messages(), std::vector<std::string> {"[WARNING][CDiskManager::ScanDisks] drive 1 is not listed: an "
                                                      "NVMe drive that answers Identify neither through the in-box "
                                                      "driver nor through the RST driver"});
}

// A RAID drive whose adapter gives no member is left out with its reason; a drive on no
// SCSI host is no failure of the address lookup.
TEST_F(DiskScan, ARaidDriveLeftOutSaysWhyAndADriveWithoutScsiAddressIsNoError) {
  testing::TestLogFile log;
  // Drive 2 sits on SCSI port 5, but the machine describes no adapter there, so the search behind
  // that port has nothing to read.
  SimulatedServices services(R"({"drives": [
    {"number": 0, "model": "Varnex QX211 SATA 512GB", "serial": "SN0"},
    {"number": 2, "bus_type": 8, "routes": [], "scsi": {"port": 5, "bus": 0}}]})");
  EXPECT_EQ(Scan(), std::vector<int> {0});
  EXPECT_EQ(Slot(0)->ScsiPort, -1);
  // Both direct routes are tried before the adapter search, and the summary comes last. Drive 0
  // adds no line although its port stays -1.
  EXPECT_EQ(log.Messages(),
            (std::vector<std::string> {
                "[INFO][CDiskManager::SearchingCSMIConnectionDisks-336] RAID ATAPassthrough error(4) - Scsiport(5), "
                "ScsiBus(0)",
                "[INFO][CDiskManager::SearchingCSMIConnectionDisks-345] RAID ScsiPassthrough error(12) - Scsiport(5), "
                "ScsiBus(0)",
                "[INFO][CDiskManager::SearchingCSMIConnectionDisks-423] Try to search disk by CSMI - Scsiport(5), "
                "ScsiBus(0)",
                "[WARNING][CDiskManager::ScanDisks] drive 2 is not listed: a RAID drive that answers no IDENTIFY "
                "DEVICE, and the search of its adapter (SCSI port 5) found no drive (the adapter's RAID sets could "
                "not be read, error 2)"}));
}

TEST_F(DiskScan, AFailedBusQueryIsLoggedBeforeAFailedScsiAddressLookup) {
  testing::TestLogFile log;
  // Both lookups fail here, whereas a drive that merely has no SCSI address writes nothing to the
  // log.
  SimulatedServices services(R"({"drives": [
    {"number": 0, "model": "Varnex QX211 SATA 512GB", "serial": "S", "faults": {"bus_query": true}}],
    "wmi": {"fails": true}})");
  ASSERT_EQ(Scan().size(), 1u) << "the drive still takes the ATA routes";
  EXPECT_EQ(Slot(0)->BusType, 0);
  EXPECT_EQ(Slot(0)->ScsiPort, -1);
  EXPECT_EQ(Slot(0)->ScsiBus, -1);
  // The order matters: the bus type is asked for before the address.
  EXPECT_EQ(log.Messages(),
            (std::vector<std::string> {"[ERROR][CDiskManager::ScanDisks-96] Getting Storage BusType return Failed!!!",
                                       "[ERROR][CDiskManager::ScanDisks-105] Getting SCSI Information failed!!!"}));
}

TEST_F(DiskScan, ARescanReplacesEveryDiskObject) {
  SimulatedServices services(Machine({Drive(0, "Varnex QX211 SATA 512GB"), Drive(1, "Varnex QX211 SATA 1TB")}));
  ASSERT_EQ(Scan(), (std::vector<int> {0, 1}));
  // These marks are set on the objects of the first scan. If the second scan reused an object, its
  // mark would survive and the checks below would fail.
  Slot(0)->SetVolumeText(L"stale");
  Slot(1)->SetCustomerCode(7);

  ASSERT_EQ(Scan(), (std::vector<int> {0, 1}));
  EXPECT_EQ(Slot(0)->GetVolumeText(), L"Unallocated");
  EXPECT_EQ(Slot(1)->GetCustomerCode(), 1);
}

TEST_F(DiskScan, ARescanOfAMachineThatLostItsDrivesEmptiesTheList) {
  {
    // The inner block ends the first machine before the second is set up, while the manager lives
    // on with one disk in its list.
    SimulatedServices services(Machine({Drive(0, "Varnex QX211 SATA 512GB")}));
    ASSERT_EQ(Scan().size(), 1u);
  }
  SimulatedServices services("{}");
  EXPECT_TRUE(Scan().empty());
  EXPECT_EQ(Slot(0), nullptr);
}

TEST_F(DiskScan, TheDrivesFloxDoesNotListAreKeptAsideOnlyWhenAskedAndTheListStaysTheSame) {
  SimulatedServices services(R"({"drives": [
    {"number": 0, "model": "Varnex QX211 SATA 512GB", "serial": "SN0", "sectors": 1000215216},
    {"number": 1, "model": "Varnex QX301 SATA 512GB", "serial": "SN1"},
    {"number": 2, "model": "Kestrel K500 SATA 480GB", "serial": "SN2"},
    {"number": 3, "bus_type": 8, "routes": [], "scsi": {"port": 2, "bus": 0}}],
    "scsi_ports": [{"port": 2, "drives": [
      {"sas_address": "5000c500a1b2c301", "model": "Varnex QX213 SATA 256GB", "serial": "M1"},
      {"sas_address": "5000c500a1b2c302", "model": "Varnex QX211 SATA 128GB", "serial": "M2"}]}]})");
  CDiskManager* manager = CDiskManager::GetInstance();
  // This first scan runs with the option off and shows that the unlisted drives are then not
  // collected.
  EXPECT_EQ(Scan(), std::vector<int>({0}));
  EXPECT_EQ(manager->GetUnlistedCount(), 0);

  // The option is set before a new scan, because the drives to keep aside are collected while
  // scanning.
  manager->SetKeepUnlistedSataDisks(true);
  EXPECT_EQ(Scan(), std::vector<int>({0})) << "flox's list does not change";
  // The three are drives 1 and 2 and one member behind drive 3. Member M2 has a model the list
  // would keep, but the search has already ended at M1, so it appears in neither list.
  ASSERT_EQ(manager->GetUnlistedCount(), 3);
  EXPECT_EQ(manager->GetUnlistedDisk(0)->GetSerialNumber(), L"SN1");
  EXPECT_EQ(manager->GetUnlistedDisk(1)->GetSerialNumber(), L"SN2");
  EXPECT_EQ(manager->GetUnlistedDisk(1)->OemFlag, 0);
  // A RAID member of another model still ends the search, as it does for flox.
  EXPECT_EQ(manager->GetUnlistedDisk(2)->GetSerialNumber(), L"M1");
  // Transport 2 marks a drive reached through its RAID adapter; drive 3 itself answers no direct
  // route.
  EXPECT_EQ(manager->GetUnlistedDisk(2)->Transport, 2);
  EXPECT_EQ(manager->GetNvmeCount(), 0);
}

}  // namespace
}  // namespace flox
