// The SATA disk operations against simulated drives: identify data, SMART pages and the
// health verdict, the PPID in log 0x9A, standby and the file-based firmware update.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "ata/CommandErrors.h"
#include "disk/DiskSataVarnex.h"
#include "disk/MicrocodeSegments.h"
#include "health/HealthVerdict.h"
#include "platform/Resources.h"
#include "platform/TextCodec.h"
#include "support/SimMachineFixture.h"
#include "support/TestLogFile.h"

namespace flox {
namespace {

using platform::sim::SimSataDrive;

// A SMART attribute list whose positions 12 and 13 (ids 178 and 179) carry the raw values
// a and b, which decide the verdict. Position 4 is empty.
std::string SmartSettings(int a, int b) {
  return R"("smart": {"revision": 16, "attributes": [
       {"id": 1, "flags": 50, "current": 100, "worst": 99, "raw": 1, "threshold": 6},
       {"id": 5, "flags": 51, "current": 100, "worst": 100, "raw": 0, "threshold": 10},
       {"id": 9, "flags": 18, "raw": 1234},
       {"id": 12, "flags": 18, "raw": 77},
       {"id": 0},
       {"id": 168, "flags": 18, "raw": 3},
       {"id": 169, "flags": 18, "raw": 9},
       {"id": 171, "flags": 307, "raw": 0},
       {"id": 172, "flags": 1, "raw": 0},
       {"id": 177, "flags": 19, "current": 97, "worst": 97, "raw": 42, "threshold": 5},
       {"id": 181, "flags": 50, "raw": 2},
       {"id": 194, "flags": 34, "current": 60, "worst": 40, "raw": 193274839080},
       {"id": 178, "flags": 19, "raw": )" +
         std::to_string(a) + R"(},
       {"id": 179, "flags": 19, "raw": )" +
         std::to_string(b) + "}]}";
}

// Drive 0 is healthy (10 against 990), drive 1 is not (600 against 400).
std::string Machine() {
  return R"({"drives": [
  {"number": 0, "model": "Varnex QX211 SATA 512GB", "serial": "VX2110000001",
   "firmware": "N1550X07", "sectors": 500118192, "form_factor": 3,
   "ppid_text": "KR0PN1234567890ABCDEA00 ", )" +
         SmartSettings(10, 990) + R"(},
  {"number": 1, "routes": ["sat"], "model": "Varnex QX211 SATA 512GB", "serial": "VX2110000002",
   "firmware": "N1550X07", "sectors": 1000215216, "form_factor": 7,
   "ppid_text": "CN0PN1234567890ABCDEA00 ", )" +
         SmartSettings(600, 400) + R"(},
  {"number": 2, "model": "Varnex QX211 SATA 256GB", "serial": "VX2110000003",
   "faults": {"abort": ["0xB0:0xD1"]}},
  {"number": 3, "model": "Varnex QX211 SATA 256GB", "serial": "VX2110000004",
   "ppid_raw": "KR0PN1234567890ABCDE0A 0", "faults": {"abort": ["0xB0"]}}
]})";
}

class SataDiskOverSimulatedDrive : public ::testing::Test {
 protected:
  SataDiskOverSimulatedDrive() {
    for (int number = 0; number < 4; ++number) {
      auto& disk = disks_[static_cast<std::size_t>(number)];
      disk = std::make_unique<CDiskSataVarnexQX211>();
      disk->PhysicalDriveNo = number;
      disk->Transport = number == 1 ? TRANSPORT_SCSI_SAT : TRANSPORT_ATA_PT;
      disk->SetCustomerCode(1);
      disk->SetModelName(platform::AnsiToWide(Drive(number).model()));
      disk->SetSerialNumber(platform::AnsiToWide(Drive(number).serial()));
    }
  }

  CDiskSataVarnexQX211& Disk(int number) { return *disks_[static_cast<std::size_t>(number)]; }
  SimSataDrive& Drive(int number) { return *fixture_.machine().Drive(number); }

  // The commands the drive received, as their command codes.
  std::vector<int> Commands(int number) {
    std::vector<int> codes;
    for (const auto& entry : Drive(number).trace()) codes.push_back(entry.registers.command);
    return codes;
  }

  testing::TestLogFile log_;
  testing::SimMachineFixture fixture_ {Machine()};
  std::array<std::unique_ptr<CDiskSataVarnexQX211>, 4> disks_;
};

TEST_F(SataDiskOverSimulatedDrive, IdentifyDataComeBackOverBothRoutes) {
  for (int number : {0, 1}) {
    std::vector<std::uint8_t> identify;
    std::int32_t length = 0;
    ASSERT_TRUE(Disk(number).GetIdentify(identify, length)) << number;
    ASSERT_EQ(length, 512);
    EXPECT_EQ(identify, std::vector<std::uint8_t>(Drive(number).identify().begin(), Drive(number).identify().end()));
  }
}

TEST_F(SataDiskOverSimulatedDrive, TheFirmwareRevisionIsReadFromTheDriveNotFromTheScan) {
  for (int number : {0, 1}) {
    Disk(number).SetFirmwareRev(L"N1550X01");
    std::wstring revision;
    ASSERT_TRUE(Disk(number).ReadFirmwareRevision(revision)) << number;
    EXPECT_EQ(revision, L"N1550X07") << number;
  }
}

TEST_F(SataDiskOverSimulatedDrive, SmartPagesGiveTheAttributeTextsAndTheVerdict) {
  std::vector<std::uint8_t> smart;
  std::vector<std::uint8_t> thresholds;
  std::int32_t smartLength = 0;
  std::int32_t thresholdsLength = 0;
  ASSERT_TRUE(Disk(0).GetSMARTData(smart, smartLength, thresholds, thresholdsLength));
  ASSERT_EQ(smartLength, 512);
  ASSERT_EQ(thresholdsLength, 512);

  // What the update run does with them.
  CSataSMARTInfo info;
  std::copy(smart.begin(), smart.end(), info.Data.begin());
  std::copy(thresholds.begin(), thresholds.end(), info.Thresholds.begin());
  info.Parse(Disk(0).GetCustomerCode());
  EXPECT_EQ(EvaluateHealth(info.Data), L"Healthy Drive");

  ASSERT_EQ(info.Count, 13);
  const SmartAttributeEntry& first = info.Entries[0];
  EXPECT_EQ(first.IdText, L"01 (1)");
  EXPECT_EQ(first.Name, L"Raw Read Error Rate");
  EXPECT_EQ(first.CurrentText, L"100");
  EXPECT_EQ(first.WorstText, L"99");
  EXPECT_EQ(first.ThresholdText, L"6");
  EXPECT_EQ(first.FlagsText, L"0032");
  EXPECT_EQ(first.UpdateText, L"Always");
  EXPECT_EQ(first.RawText, L"00 00 00 00 00 01");
  EXPECT_EQ(info.Entries[6].IdText, L"AB (171)");
  EXPECT_EQ(info.Entries[6].FlagsText, L"0033");  // flag word 0x0133
  EXPECT_EQ(info.Entries[7].UpdateText, L"Offline");
  EXPECT_EQ(info.Entries[9].Name, L"Program Fail Count");     // 181, as this customer names it
  EXPECT_EQ(info.Entries[10].RawText, L"00 2d 00 14 00 28");  // temperature 40, min 20, max 45
  EXPECT_EQ(info.Entries[12].Name, L"Used Reserved Block Count (SSD total)");

  ASSERT_TRUE(Disk(1).GetSMARTData(smart, smartLength, thresholds, thresholdsLength));
  EXPECT_EQ(EvaluateHealth(std::span<const std::uint8_t, 512>(smart.data(), 512)), L"Need to Replace");
}

TEST_F(SataDiskOverSimulatedDrive, ADriveThatRefusesThresholdsHandsOutNoSmartData) {
  std::vector<std::uint8_t> smart {7};
  std::vector<std::uint8_t> thresholds {8};
  std::int32_t smartLength = -1;
  std::int32_t thresholdsLength = -1;
  EXPECT_FALSE(Disk(2).GetSMARTData(smart, smartLength, thresholds, thresholdsLength));
  EXPECT_EQ(smart, std::vector<std::uint8_t> {7});
  EXPECT_EQ(thresholds, std::vector<std::uint8_t> {8});
  EXPECT_EQ(smartLength, 0);
  EXPECT_EQ(thresholdsLength, -1);
  EXPECT_EQ(log_.Messages(), std::vector<std::string> {"CMD(00b0) FAIL!! : ErrorCode(5),GetLastError(0)"});
}

TEST_F(SataDiskOverSimulatedDrive, SmartBuffersAreSwappedEvenWhenBothReadsFail) {
  std::array<std::uint8_t, 512> smart {};
  std::array<std::uint8_t, 512> thresholds {};
  smart[0] = 0xAA;
  smart[3] = 0x11;
  thresholds[0] = 0xCC;
  EXPECT_EQ(Disk(3).ReadSMARTBuffers(smart, thresholds), 1);
  EXPECT_EQ(smart[1], 0xAA);
  EXPECT_EQ(smart[4], 0x11);
  EXPECT_EQ(thresholds[0], 0xCC);
  EXPECT_EQ(Commands(3), (std::vector<int> {0xB0, 0xB0}));
}

TEST_F(SataDiskOverSimulatedDrive, TheSmartReportNamesAttributesForTheDisksCustomer) {
  CSataSMARTInfo maker;
  ASSERT_TRUE(Disk(0).GetSMARTInfo(maker));
  EXPECT_EQ(maker.Entries[9].Name, L"Program Fail Count");

  CDiskSataBase plain;
  plain.PhysicalDriveNo = 0;
  plain.Transport = TRANSPORT_ATA_PT;
  plain.SetCustomerCode(1);
  CSataSMARTInfo common;
  ASSERT_TRUE(plain.GetSMARTInfo(common));
  EXPECT_EQ(common.Count, 13);
  EXPECT_EQ(common.Entries[9].Name, L"Unknown_Attribute");  // 181 has no general name
  EXPECT_EQ(common.Entries[0].FlagsText, L"0032");
}

TEST_F(SataDiskOverSimulatedDrive, APpidRevisionWriteChangesOnlyTheRevision) {
  const std::pair<int, std::wstring> cases[] = {
      {0, L"KR0PN1234567890ABCDEA0"},  // stored in ATA string order
      {1, L"CN0PN1234567890ABCDEA0"},  // no "KR": stored in ATA string order as well
      {3, L"KR0PN1234567890ABCDEA0"},  // stored in text order, old revision layout
  };
  for (const auto& [number, identifier] : cases) {
    SCOPED_TRACE(number);
    std::wstring before;
    ASSERT_TRUE(Disk(number).NORDA_Get_ePPID(before));
    EXPECT_EQ(before, identifier + L"0 ");

    ASSERT_TRUE(Disk(number).NORDA_Set_ePPID(L"A02"));
    std::wstring after = L"stale";
    ASSERT_TRUE(Disk(number).NORDA_Get_ePPID(after));
    EXPECT_EQ(after, identifier + L"2 ");

    // On the drive the field is now in ATA string order, followed by zeros.
    const auto& page = *Drive(number).ppidPage();
    std::string stored(page.begin(), page.begin() + 24);
    for (std::size_t i = 0; i < 24; i += 2) std::swap(stored[i], stored[i + 1]);
    EXPECT_EQ(platform::AnsiToWide(stored), identifier + L"2 ");
    EXPECT_TRUE(std::all_of(page.begin() + 24, page.end(), [](std::uint8_t b) { return b == 0; }));
  }
}

TEST_F(SataDiskOverSimulatedDrive, APpidIsNeitherReadNorWrittenWithoutLog9A) {
  std::wstring ppid = L"untouched";
  EXPECT_FALSE(Disk(2).NORDA_Get_ePPID(ppid));
  EXPECT_EQ(ppid, L"untouched");
  EXPECT_FALSE(Disk(2).NORDA_Set_ePPID(L"A02"));
  EXPECT_EQ(Commands(2), (std::vector<int> {0x2F, 0x2F}));
}

TEST_F(SataDiskOverSimulatedDrive, ARevisionOfFewerThanThreeCharactersIsNotWritten) {
  EXPECT_FALSE(Disk(0).NORDA_Set_ePPID(L"A2"));
  EXPECT_EQ(Commands(0), std::vector<int> {0x2F});
}

TEST_F(SataDiskOverSimulatedDrive, StandbyImmediateReachesTheDrive) {
  EXPECT_TRUE(Disk(1).SendStandByImmediate());
  EXPECT_TRUE(Drive(1).inStandby());
}

// A firmware file in a folder of its own, removed with the test.
class FirmwareFile {
 public:
  explicit FirmwareFile(std::span<const std::uint8_t> bytes) {
    std::random_device seed;
    directory_ = std::filesystem::temp_directory_path() / ("flox-fw-" + std::to_string(seed()));
    std::filesystem::create_directories(directory_);
    path_ = directory_ / "fw.bin";
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ~FirmwareFile() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
  std::wstring path() const { return platform::Utf8ToWide(path_.string()); }
  // Gives the file this length without writing it: the part beyond the content is a hole,
  // which costs no disk space.
  void Resize(std::uintmax_t length) const { std::filesystem::resize_file(path_, length); }

 private:
  std::filesystem::path directory_;
  std::filesystem::path path_;
};

struct ProgressCall {
  void* context;
  std::int32_t total;
  std::int32_t done;
  bool operator==(const ProgressCall&) const = default;
};

void RecordProgress(void* context, std::int32_t total, std::int32_t done) {
  static_cast<std::vector<ProgressCall>*>(context)->push_back({context, total, done});
}

TEST_F(SataDiskOverSimulatedDrive, AFirmwareFileIsWrittenInSegmentsAndActivated) {
  const FirmwareFile file(platform::BuiltInResources().FindResource(134, L"FWBinary"));
  std::vector<ProgressCall> progress;
  EXPECT_NE(Disk(0).UpdateFW(&progress, file.path(), RecordProgress), 0);
  EXPECT_EQ(Drive(0).firmwareRevision(), "N1550X08");
  ASSERT_EQ(progress.size(), 40u);
  EXPECT_EQ(progress.front(), (ProgressCall {&progress, 4772, 0}));
  EXPECT_EQ(progress[38], (ProgressCall {&progress, 4772, 4736}));
  EXPECT_EQ(progress.back(), (ProgressCall {&progress, 4772, 4772}));
  EXPECT_EQ(log_.Messages(), std::vector<std::string> {"[info] FFU Success Name:Varnex QX211 SATA 512GB , "
                                                       "Serial:VX2110000001 , FW:" +
                                                       platform::WideToUtf8(file.path()) + " "});
}

TEST_F(SataDiskOverSimulatedDrive, ARefusedFirmwareFileIsReportedWithItsSegment) {
  const std::vector<std::uint8_t> bytes(1000, 0x5A);
  const FirmwareFile file(bytes);
  std::vector<ProgressCall> progress;
  EXPECT_EQ(Disk(0).UpdateFW(&progress, file.path(), RecordProgress), 0);
  EXPECT_EQ(progress, (std::vector<ProgressCall> {{&progress, 2, 0}, {&progress, 2, 0}, {&progress, 2, 2}}));
  ASSERT_EQ(Drive(0).trace().size(), 1u);
  EXPECT_EQ(Drive(0).trace()[0].registers.count, 2);
  EXPECT_EQ(Drive(0).trace()[0].dataLength, 1024u);
  EXPECT_EQ(Drive(0).firmwareRevision(), "N1550X07");
  EXPECT_EQ(log_.Messages(), (std::vector<std::string> {
                                 "CMD(0092) FAIL!! : ErrorCode(5),GetLastError(0)",
                                 "[ERROR] DMC RunCommand Error, Name(Varnex QX211 SATA 512GB),Serial(VX2110000001),"
                                 "Bin Offset(0),ErrorCode(5)",
                                 "[info] FFU FAILE Name:Varnex QX211 SATA 512GB , Serial:VX2110000001 , FW:" +
                                     platform::WideToUtf8(file.path()) + " "}));
}

TEST_F(SataDiskOverSimulatedDrive, FirmwareFilesThatCannotBeSentAreRefusedBeforeAnyCommand) {
  const FirmwareFile empty(std::span<const std::uint8_t> {});
  std::vector<ProgressCall> progress;
  EXPECT_EQ(Disk(0).UpdateFW(&progress, empty.path(), RecordProgress), 0);
  EXPECT_EQ(Disk(0).UpdateFW(&progress, L"/nonexistent/flox/fw.bin", RecordProgress), 0);
  EXPECT_TRUE(progress.empty());
  EXPECT_TRUE(Drive(0).trace().empty());
  EXPECT_EQ(log_.Messages(),
            (std::vector<std::string> {"[ERROR][CDiskSataBase] " + platform::WideToUtf8(empty.path()) +
                                           " file size is not valid for a firmware download !!",
                                       "[ERROR][CDiskSataBase] /nonexistent/flox/fw.bin file doesn't exist!!"}));
}

// Lets this process map at most `extra` bytes more than it has now, so that an attempt to
// take a very large buffer ends it instead of the machine running short of memory.
void LimitMemoryGrowth(std::uint64_t extra) {
  std::uint64_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  rlimit limit {};
  ::getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = static_cast<rlim_t>(pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) + extra);
  ::setrlimit(RLIMIT_AS, &limit);
}

TEST_F(SataDiskOverSimulatedDrive, AFirmwareFileAboveTheBlockLimitIsRefusedBeforeItIsRead) {
  const FirmwareFile file(std::span<const std::uint8_t> {});
  const std::string refused = "[ERROR][CDiskSataBase] " + platform::WideToUtf8(file.path()) +
                              " file size is not valid for a firmware download !!";
  std::vector<ProgressCall> progress;
  file.Resize(std::uintmax_t {kMicrocodeMaxBlocks} * kMicrocodeBlockSize + 1);
  EXPECT_EQ(Disk(0).UpdateFW(&progress, file.path(), RecordProgress), 0);
  EXPECT_TRUE(progress.empty());
  EXPECT_TRUE(Drive(0).trace().empty());
  EXPECT_EQ(log_.Messages(), std::vector<std::string> {refused});

  // Four gigabytes, which no 32-bit length holds: read whole, it would need as much memory.
  // Run where memory cannot grow by more than 256 MiB, the update must still just refuse it.
  file.Resize(std::uintmax_t {4} << 30);
  EXPECT_EXIT(
      {
        LimitMemoryGrowth(std::uint64_t {256} << 20);
        const std::int32_t result = Disk(0).UpdateFW(&progress, file.path(), RecordProgress);
        std::_Exit(result == 0 && progress.empty() && Drive(0).trace().empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(log_.Messages(), (std::vector<std::string> {refused, refused}));
}

}  // namespace
}  // namespace flox
