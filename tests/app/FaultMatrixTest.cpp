// Every fault the machine file offers, one row each, against what the update run must end
// with: the row's status, the run's result line, the exit code, the firmware the drive
// keeps, and what the drive's command journal shows was and was not sent. A new fault
// kind is one new row.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/AppFixture.h"
#include "app/DriveList.h"
#include "app/ProcessState.h"

namespace flox {
namespace {

using testing::AppTest;
using testing::DriveText;

// 37 full segments cover 4,736 blocks; the remaining 36 need a 38th, shorter one.
constexpr int kSegments = 38;  // the 2.5-inch image: 4,772 blocks in segments of 128

// One fault and the end state it must lead to. The two strings are bare JSON members without outer
// braces, because they are spliced into objects that already have members.
struct FaultRow {
  const char* name;
  std::string drive;       // members added to the drive's description
  std::string machine;     // members added to the machine's description
  const wchar_t* status;   // the row's "Update" text; empty: the drive is not listed
  const char* resultLine;  // the run's line for it; empty: none
  int exitCode;
  const char* firmware;  // what the saved drive holds
  int segments;          // DOWNLOAD MICROCODE commands it received
  // Commands count as received even when the drive refuses them: StandbyErr expects 1 here, and
  // PpidWriteErr expects 1 PPID write.
  int standbys;
  int ppidWrites;
};

// Abort("0xEC") gives "faults": {"abort": ["0xEC"]}. A command may carry a feature after a colon,
// as 0xB0:0xD0 does, to fail one SMART read and leave the other working.
std::string Abort(const char* command) { return "\"faults\": {\"abort\": [\"" + std::string(command) + "\"]}"; }
std::string Timeout(const char* command) { return "\"faults\": {\"timeout\": [\"" + std::string(command) + "\"]}"; }
// Segments count from 1, and the failing one is itself received: FailAt(19) goes with 19 download
// commands in the journal.
std::string FailAt(int segment) {
  return "\"faults\": {\"download_fail_at_segment\": " + std::to_string(segment) + "}";
}

// The PPID ends in 02 after a full update, while the rows whose PPID write fails keep 00. The
// space before the comma belongs to the PPID text, so a failed PPID read leaves that field wholly
// empty.
constexpr const char* kUpdated = "#1, SN0, KR0PN1234567890ABCDEA02 , Healthy Drive";
constexpr const char* kOld = "N1550X07";
constexpr const char* kNew = "N1550X08";

// The rows show how far a run gets. A drive that cannot be opened or identified is not listed and
// receives no update command. A failed download keeps the old firmware and stops the run for that
// drive. A failed SMART read also ends in Fail, but the new firmware is already on the drive and
// stays there. Standby and PPID failures do not change the success; they show at most in the PPID
// field of the result line.
const FaultRow kRows[] = {
    {"NoFault", "", "", L"Success", kUpdated, 0, kNew, kSegments, 1, 1},
    {"OpenFails", "\"faults\": {\"open\": true}", "", L"", "", 1, kOld, 0, 0, 0},
    {"BusQueryFails", "\"faults\": {\"bus_query\": true}", "", L"Success", kUpdated, 0, kNew, kSegments, 1, 1},
    {"NoAtaRoute", "\"routes\": [\"sat\"]", "", L"Success", kUpdated, 0, kNew, kSegments, 1, 1},
    {"NoSatRoute", "\"routes\": [\"ata\"]", "", L"Success", kUpdated, 0, kNew, kSegments, 1, 1},
    {"NoRouteAtAll", "\"routes\": []", "", L"", "", 1, kOld, 0, 0, 0},
    {"IdentifyErr", Abort("0xEC"), "", L"", "", 1, kOld, 0, 0, 0},
    {"IdentifyTimeout", Timeout("0xEC"), "", L"", "", 1, kOld, 0, 0, 0},
    {"DownloadErr", Abort("0x92"), "", L"Fail", "", 1, kOld, 1, 0, 0},
    {"DownloadTimeout", Timeout("0x92"), "", L"Fail", "", 1, kOld, 1, 0, 0},
    {"DownloadFailsAtFirstSegment", FailAt(1), "", L"Fail", "", 1, kOld, 1, 0, 0},
    {"DownloadFailsAtMiddleSegment", FailAt(19), "", L"Fail", "", 1, kOld, 19, 0, 0},
    {"DownloadFailsAtLastSegment", FailAt(kSegments), "", L"Fail", "", 1, kOld, kSegments, 0, 0},
    {"PowerLossMidDownload", "\"faults\": {\"power_loss_at_segment\": 7}", "", L"Fail", "", 1, kOld, 7, 0, 0},
    {"SmartReadErr", Abort("0xB0:0xD0"), "", L"Fail", "", 1, kNew, kSegments, 0, 0},
    {"SmartReadTimeout", Timeout("0xB0:0xD0"), "", L"Fail", "", 1, kNew, kSegments, 0, 0},
    {"SmartThresholdsErr", Abort("0xB0:0xD1"), "", L"Fail", "", 1, kNew, kSegments, 0, 0},
    {"SmartThresholdsTimeout", Timeout("0xB0:0xD1"), "", L"Fail", "", 1, kNew, kSegments, 0, 0},
    {"StandbyErr", Abort("0xE0"), "", L"Success", kUpdated, 0, kNew, kSegments, 1, 1},
    {"StandbyTimeout", Timeout("0xE0"), "", L"Success", kUpdated, 0, kNew, kSegments, 1, 1},
    {"PpidReadErr", Abort("0x2F"), "", L"Success", "#1, SN0, , Healthy Drive", 0, kNew, kSegments, 1, 0},
    {"PpidReadTimeout", Timeout("0x2F"), "", L"Success", "#1, SN0, , Healthy Drive", 0, kNew, kSegments, 1, 0},
    {"PpidWriteErr", Abort("0x3F"), "", L"Success", "#1, SN0, KR0PN1234567890ABCDEA00 , Healthy Drive", 0, kNew,
     kSegments, 1, 1},
    {"PpidWriteTimeout", Timeout("0x3F"), "", L"Success", "#1, SN0, KR0PN1234567890ABCDEA00 , Healthy Drive", 0, kNew,
     kSegments, 1, 1},
    {"ZeroFirstSerialByte", "\"identify\": {\"patches\": [{\"offset\": 20, \"hex\": \"00\"}]}", "", L"", "", 1, kOld, 0,
     0, 0},
    {"WmiFails", "", "\"wmi\": {\"fails\": true}", L"Success", kUpdated, 0, kNew, kSegments, 1, 1},
    {"HostileIdentifyText", "\"identify\": {\"patches\": [{\"offset\": 20, \"hex\": \"6e25 7325 ff01 0a0d 7825\"}]}",
     "", L"Success", "#1, %n%s\x01\xff??%x, KR0PN1234567890ABCDEA02 , Healthy Drive", 0, kNew, kSegments, 1, 1},
    {"ImpossibleSmartValues",
     "\"smart\": {\"revision\": 65535, \"attributes\": [" +
         [] {
           // Thirty attributes with fields at their extremes; the raw value is the largest that 48
           // bits hold. Current 0 lies below threshold 255, so the health text becomes "Need to
           // Replace" although the update itself succeeds.
           std::string list;
           for (int i = 0; i < 30; ++i) {
             // The separator goes before each entry but the first, as JSON allows no trailing
             // comma.
             list += std::string(i ? ", " : "") +
                     "{\"id\": 255, \"flags\": 65535, \"current\": 0, \"worst\": 255, "
                     "\"raw\": 281474976710655, \"threshold\": 255}";
           }
           return list;
         }() +
         "]}",
     "", L"Success", "#1, SN0, KR0PN1234567890ABCDEA02 , Need to Replace", 0, kNew, kSegments, 1, 1},
};

class FaultMatrix : public AppTest, public ::testing::WithParamInterface<FaultRow> {};

TEST_P(FaultMatrix, TheRunEndsAsTheRowSays) {
  const FaultRow& row = GetParam();
  DriveText drive {0, "SN0"};
  drive.extra = row.drive;
  // It is listed second, so it is found below as drives[1], its place in the array, and not under
  // its drive number 7.
  const DriveText bystander {7, "OTHER", "Varnex QX211 SATA 64GB"};  // not a product of this build
  // The object stays open here so that the row's machine members can follow; the closing brace is
  // added in the Load call.
  std::string machine = "{\"drives\": [" + testing::DriveJson(drive) + ", " + testing::DriveJson(bystander) + "]";
  if (!row.machine.empty()) machine += ", " + row.machine;
  Load(machine + "}");
  // Must be set before StartUp: a silent start-up runs the update by itself, so everything below
  // looks at a finished run.
  SilentMode() = 1;
  StartUp(L"/s");

  // An empty list stands for the empty status, and the cell is read only when row 0 exists.
  EXPECT_EQ(List().GetItemCount() == 0 ? L"" : Cell(0, kColumnUpdate), std::wstring(row.status));
  // No line expected means an empty vector; a vector holding one empty string would not equal an
  // empty log.
  const std::vector<std::string> expectedLines =
      *row.resultLine == '\0' ? std::vector<std::string> {} : std::vector<std::string> {row.resultLine};
  EXPECT_EQ(ResultLines(), expectedLines);
  EXPECT_EQ(ExitCode(), row.exitCode);

  const auto saved = nlohmann::json::parse(Machine().ToJson(true));
  const auto& savedDrive = saved["drives"][0];
  EXPECT_EQ(savedDrive["firmware"], row.firmware);
  // A power loss is spent once it has happened, so the saved drive must not carry it into a next
  // run. contains comes first because operator[] on a const JSON object must not be given a
  // missing key.
  EXPECT_FALSE(savedDrive.contains("faults") && savedDrive["faults"].contains("power_loss_at_segment"));

  // What the journal shows was and was not sent.
  int segments = 0, standbys = 0, ppidWrites = 0;
  // These flags carry what earlier journal entries showed on to later ones. Each check comes
  // before its flag is updated, so the failing entry passes and only what follows it is caught.
  bool segmentFailed = false, smartFailed = false, ppidReadFailed = false, lostPower = false;
  for (const auto& entry : savedDrive["journal"]) {
    const std::string command = entry["command"];
    const bool ok = entry["result"] == "ok";
    EXPECT_FALSE(lostPower && ok) << "a drive without power answered " << command;
    if (command == "0x92") {
      EXPECT_FALSE(segmentFailed) << "a segment after a failed one";
      ++segments;
      // Stays set once a segment has failed. With FailAt(19), 18 entries pass, the 19th sets it,
      // and a 20th would trip the check above.
      segmentFailed = segmentFailed || !ok;
      lostPower = lostPower || entry["result"] == "no answer";
    } else if (command == "0xB0" && segments > 0) {
      // Only SMART commands after the first segment belong to the update; earlier ones are left
      // out of the verdict.
      smartFailed = smartFailed || !ok;
    } else if (command == "0xE0") {
      EXPECT_FALSE(smartFailed) << "a standby after a failed SMART read";
      ++standbys;
    } else if (command == "0x2F" && segments > 0) {
      // Unlike the flags above, this one follows the latest read, so a read that succeeds after a
      // failed one permits the write again. Reads before the first segment, such as those that
      // fill the list, do not count.
      ppidReadFailed = !ok;
    } else if (command == "0x3F") {
      EXPECT_FALSE(ppidReadFailed) << "a PPID write after a failed PPID read";
      ++ppidWrites;
    }
  }
  // A drive the run does not update is only identified by the scan.
  for (const auto& entry : saved["drives"][1]["journal"]) EXPECT_EQ(entry["command"], "0xEC");

  // The loop checks order only and would pass on an empty journal, so the exact counts are
  // compared here.
  EXPECT_EQ(segments, row.segments);
  EXPECT_EQ(standbys, row.standbys);
  EXPECT_EQ(ppidWrites, row.ppidWrites);
}

// The row names become test name suffixes, so each must be unique and made of characters gtest
// accepts there, such as letters and digits.
INSTANTIATE_TEST_SUITE_P(EveryFaultKind, FaultMatrix, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<FaultRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace flox
