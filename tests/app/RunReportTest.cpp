// What the run records for the report: every listed row with the facts of its drive, and
// for every ticked row how far its update got, what the drive reports afterwards and
// which values the health verdict came from.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/AppFixture.h"
#include "app/DriveList.h"
#include "app/ProcessState.h"
#include "app/RunReport.h"
#include "app/RunSummary.h"

namespace flox {
namespace {

using testing::AppTest;
using testing::DriveText;
using testing::MachineJson;
using testing::SmartWithVerdictValues;

class RunRecord : public AppTest {};

// Each drive leaves the update at a different point: SN0 completes, SN1 fails in the download, SN2
// fails at SMART after the download, SN3 takes the image without activating it, and SN4 has a size
// that is not supported. The report must tell these apart even where the row shows the same
// status.
TEST_F(RunRecord, EachRowRecordsHowFarItsUpdateGotAndWhatTheDriveReportsAfterwards) {
  DriveText taken {0, "SN0"};
  // The two arguments become the raw values of attributes 13 and 14, which the verdict is drawn
  // from; they differ so that a mix-up of the two shows below.
  taken.extra = SmartWithVerdictValues(3, 7);
  DriveText segment {1, "SN1"};
  segment.extra = "\"faults\": {\"download_fail_at_segment\": 3}";
  DriveText smart {2, "SN2"};
  smart.extra = "\"faults\": {\"abort\": [\"0xB0:0xD0\"]}";
  DriveText deferred {3, "SN3"};
  deferred.extra = "\"faults\": {\"activation_deferred\": true}";
  DriveText unknownSize {4, "SN4", "Varnex QX211 SATA 256GB", 200000000};
  Load(MachineJson({taken, segment, smart, deferred, unknownSize}));
  StartUp();

  ASSERT_EQ(window->RunUpdate(), 1);
  const RunReport& report = window->Report();
  // The unsupported drive has an entry too, so an index into drives is a row of the list and not a
  // count of the updated ones.
  ASSERT_EQ(report.drives.size(), 5u);
  EXPECT_TRUE(report.ran);

  const DriveReport& ok = report.drives[0];
  EXPECT_EQ(ok.driveNumber, 0);
  EXPECT_EQ(ok.serial, L"SN0");
  EXPECT_EQ(ok.capacityGb, 256u);
  EXPECT_EQ(ok.formFactor, 3);
  EXPECT_TRUE(ok.supported && ok.ticked);
  EXPECT_EQ(ok.status, L"Success");
  EXPECT_EQ(ok.firmwareBefore, L"N1550X07");
  EXPECT_EQ(ok.firmwareTarget, L"N1550X08");
  EXPECT_EQ(ok.firmwareAfter, L"N1550X08");
  EXPECT_FALSE(ok.NotYetActive());
  EXPECT_EQ(ok.health, L"Healthy Drive");
  // Position and id are separate facts: the attribute with id 13 sits at position 12, and a reader
  // of the report must not take one for the other.
  EXPECT_EQ(ok.healthInputs[0].position, 12u);
  EXPECT_EQ(ok.healthInputs[0].id, 13);
  EXPECT_EQ(ok.healthInputs[0].raw, 3u);
  EXPECT_EQ(ok.healthInputs[1].raw, 7u);
  EXPECT_EQ(ok.ppidBefore, L"KR0PN1234567890ABCDEA00 ");
  EXPECT_EQ(ok.ppidAfter, testing::UpdatedPpid(0));
  EXPECT_EQ(ok.logSequence, 1);
  EXPECT_TRUE(ok.seconds.has_value());

  const DriveReport& failedDownload = report.drives[1];
  EXPECT_EQ(failedDownload.status, L"Fail");
  EXPECT_EQ(failedDownload.failureStage, FailureStage::Download);
  EXPECT_EQ(failedDownload.failedSegment, 3u);
  // No value means that the revision was not read back, which is different from a drive that
  // answered with its old one, as SN3 does below.
  EXPECT_FALSE(failedDownload.firmwareAfter.has_value());
  EXPECT_FALSE(failedDownload.logSequence.has_value());

  const DriveReport& failedSmart = report.drives[2];
  EXPECT_EQ(failedSmart.failureStage, FailureStage::Smart);
  EXPECT_EQ(failedSmart.firmwareAfter, L"N1550X08");  // written, then the SMART read failed
  EXPECT_EQ(failedSmart.health, L"");

  // Success rests on the steps of the update having gone through, not on the revision read back,
  // so a drive that defers activation succeeds and is marked by NotYetActive alone.
  const DriveReport& waiting = report.drives[3];
  EXPECT_EQ(waiting.status, L"Success");
  EXPECT_EQ(waiting.firmwareAfter, L"N1550X07");
  EXPECT_TRUE(waiting.NotYetActive());
  // Failed drives take no number: SN1 and SN2 are passed over, and SN3 follows SN0 as 2, not 4.
  EXPECT_EQ(waiting.logSequence, 2);

  const DriveReport& notSupported = report.drives[4];
  EXPECT_FALSE(notSupported.supported);
  EXPECT_FALSE(notSupported.ticked);
  EXPECT_EQ(notSupported.status, L"");
  EXPECT_FALSE(notSupported.firmwareTarget.has_value());

  // The row, the log and the exit code keep their rules; the summary names the drive that
  // still runs its old firmware.
  EXPECT_EQ(Cell(3, kColumnUpdate), L"Success");
  // The row shows the target revision although firmwareAfter holds N1550X07, so the report and the
  // note in the message box are where the difference can be seen.
  EXPECT_EQ(Cell(3, kColumnFw), L"N1550X08");
  EXPECT_EQ(ExitCode(), 3000);
  ASSERT_EQ(toolkit.messages.size(), 1u);
  EXPECT_NE(toolkit.messages[0].note.find(L"Drive 3 (SN3): not yet active (restart needed), it reports N1550X07"),
            std::wstring::npos)
      << toolkit.messages[0].note;
  EXPECT_EQ(toolkit.messages[0].note.find(L"Drive 0"), std::wstring::npos);

  const nlohmann::json json = nlohmann::json::parse(RunReportJson(report));
  // The four ticked drives split into SN0 and SN3 succeeded, SN1 and SN2 failed. SN3 is counted
  // again under not_yet_active, so the fields do not add up to ticked, and SN4 is in none of them.
  EXPECT_EQ(
      json["summary"],
      (nlohmann::json {
          {"ticked", 4}, {"succeeded", 2}, {"failed", 2}, {"not_yet_active", 1}, {"would_update", 0}, {"current", 0}}));
  EXPECT_EQ(json["drives"][1]["failure_stage"], "download");
  EXPECT_EQ(json["drives"][3]["firmware_active"], false);
  // The report holds an empty status for a row that was not ticked; the JSON gives it a word of
  // its own.
  EXPECT_EQ(json["drives"][4]["status"], "untouched");
  EXPECT_EQ(json["drives"][0]["health"]["attributes"][1], (nlohmann::json {{"position", 13}, {"id", 14}, {"raw", 7}}));
}

// The facts from before the update must be taken anew for each run. Values kept from the start-up
// would give N1550X07 and the old PPID here, and a sequence carried over would give 2.
TEST_F(RunRecord, ASecondRunStartsFromWhatTheFirstLeftAndForgetsItsOutcome) {
  DriveText drive {0, "SN0"};
  Load(MachineJson({drive}));
  StartUp();
  ASSERT_EQ(window->RunUpdate(), 1);
  ASSERT_EQ(window->RunUpdate(), 1);

  const DriveReport& again = window->Report().drives.at(0);
  EXPECT_EQ(again.firmwareBefore, L"N1550X08");
  EXPECT_EQ(again.ppidBefore, testing::UpdatedPpid(0));
  EXPECT_EQ(again.status, L"Success");
  EXPECT_EQ(again.logSequence, 1);
}

// IDENTIFY words 84 and 87 say the drive has a world wide name; words 108-111 hold it.
constexpr const char* kWorldWideName =
    R"("identify": {"patches": [{"offset": 168, "hex": "2041"}, {"offset": 174, "hex": "2041"},
                                {"offset": 216, "hex": "01504ab43412cdab"}]})";

// SN0 answers SMART before and after the download, SN1 at neither time and SN2 only before. All
// three are written, and only the read after the download decides about failure.
TEST_F(RunRecord, TheHealthBeforeTheDownloadIsOnlyReadAndItsLossNeverStopsTheUpdate) {
  DriveText both {0, "SN0"};
  // The WWN expected below follows from the patch at byte 216, which is word 108: ATA words are
  // stored low byte first, so the bytes 01 50 read as 5001.
  both.extra = SmartWithVerdictValues(3, 7) + ", " + kWorldWideName;
  DriveText neither {1, "SN1"};
  neither.extra = "\"faults\": {\"abort\": [\"0xB0:0xD0\"]}";
  // SMART READ DATA and READ THRESHOLDS are answered once each: before the download only.
  DriveText onlyBefore {2, "SN2"};
  // The limit counts commands with code 0xB0 whatever their subcommand, so the 2 is tied to the
  // read before the download sending exactly two. If that read takes another SMART command, this
  // number has to grow with it.
  onlyBefore.extra = SmartWithVerdictValues(1, 9) + R"(, "faults": {"timeout_after": {"0xB0": 2}})";
  Load(MachineJson({both, neither, onlyBefore}));
  StartUp();
  ASSERT_EQ(window->RunUpdate(), 1);
  const RunReport& report = window->Report();

  const DriveReport& ok = report.drives[0];
  // An ASSERT, since the lines below dereference both snapshots and must not run when one is
  // empty.
  ASSERT_TRUE(ok.healthBefore && ok.healthAfter);
  EXPECT_EQ(ok.healthBefore->verdict, L"Healthy Drive");
  // Raw values are looked up by attribute id, here 13, and not by the position that healthInputs
  // records.
  EXPECT_EQ(ok.healthBefore->rawValues.at(13), 3u);
  EXPECT_EQ(ok.healthAfter->rawValues, ok.healthBefore->rawValues);
  EXPECT_EQ(ok.powerCycles, 0u);  // attribute 12, present with raw 0
  EXPECT_EQ(ok.powerOnHours, 0u);
  EXPECT_EQ(ok.wwn, "5001b44a1234abcd");

  // A drive that gives no SMART is written all the same; the log says why nothing was kept.
  const DriveReport& unread = report.drives[1];
  EXPECT_FALSE(unread.healthBefore.has_value());
  // The download went through, so the Smart stage below comes from the read after it; the failed
  // read before it leaves only the log line.
  EXPECT_TRUE(unread.downloaded);
  EXPECT_EQ(Machine().Drive(1)->firmwareRevision(), "N1550X08");
  EXPECT_EQ(unread.failureStage, FailureStage::Smart);
  // Without any SMART answer the counter has no value, whereas SN0 above really reported 0.
  EXPECT_FALSE(unread.powerCycles.has_value());
  EXPECT_FALSE(unread.wwn.has_value());
  const std::vector<std::string> messages = log.Messages();
  EXPECT_NE(
      std::find(messages.begin(), messages.end(),
                "[INFO] Drive 1 (SN1): SMART could not be read before the download; the update goes on without it"),
      messages.end());

  const DriveReport& before = report.drives[2];
  EXPECT_TRUE(before.healthBefore.has_value());
  EXPECT_FALSE(before.healthAfter.has_value());
  EXPECT_EQ(before.failureStage, FailureStage::Smart);
  EXPECT_EQ(before.powerCycles, 0u) << "the counters of the read before stand when the one after fails";

  const nlohmann::json json = nlohmann::json::parse(RunReportJson(report));
  const nlohmann::json& drive0 = json["drives"][0];
  // The whole object is compared, so the raw values must stay out of it; what moved between the
  // reads is given by changed_attributes.
  EXPECT_EQ(drive0["health_before"],
            (nlohmann::json {{"verdict", "Healthy Drive"}, {"threshold_crossings", nlohmann::json::array()}}));
  EXPECT_EQ(drive0["health_after"], drive0["health_before"]);
  // An empty array says that both reads were compared and nothing moved; null, as for drive 2
  // below, says that there was no comparison.
  EXPECT_EQ(drive0["changed_attributes"], nlohmann::json::array());
  EXPECT_EQ(drive0["power_cycles"], 0);
  EXPECT_EQ(drive0["wwn"], "5001b44a1234abcd");
  EXPECT_TRUE(json["drives"][1]["health_before"].is_null());
  EXPECT_TRUE(json["drives"][2]["changed_attributes"].is_null()) << "nothing to compare without the read after";
}

TEST(ChangedAttributes, AreTheAttributesOfBothSnapshotsWhoseRawValueMovedInIdOrder) {
  // Verdict and threshold crossings are the same in every snapshot, so the raw values alone can
  // make a difference.
  auto snapshot = [](std::map<int, std::uint64_t> raw) { return SmartSnapshot {L"Healthy Drive", {}, std::move(raw)}; };
  struct Case {
    const char* what;
    std::map<int, std::uint64_t> before;
    std::map<int, std::uint64_t> after;
    std::vector<AttributeChange> expected;
  };
  // An expected change is id, value before, value after. In the second case 9 rises from 100 to
  // 101 and 194 falls from 40 to 35, while 12 stays at 5 and is left out. In the third, 5 and 241
  // are each on one side only and 9 is 1 on both, so nothing remains.
  const Case cases[] = {
      {"nothing moved", {{9, 100}, {12, 5}}, {{9, 100}, {12, 5}}, {}},
      {"up and down, in id order",
       {{9, 100}, {12, 5}, {194, 40}},
       {{9, 101}, {12, 5}, {194, 35}},
       {{9, 100, 101}, {194, 40, 35}}},
      {"an attribute only one side has is not compared", {{5, 0}, {9, 1}}, {{9, 1}, {241, 7}}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChangedAttributes(snapshot(c.before), snapshot(c.after)), c.expected) << c.what;
  }
}

TEST(NotYetActiveText, ListsOnlySucceededTickedDrivesThatReportAnotherRevision) {
  DriveReport active;
  active.driveNumber = 0;
  active.ticked = true;
  active.status = L"Success";
  active.downloaded = true;
  active.firmwareTarget = L"N1550X08";
  active.firmwareAfter = L"N1550X08";
  // Each report is a copy of the one before with little changed: unread differs from active in its
  // number, serial and missing revision, and failed differs from unread in its status alone.
  DriveReport unread = active;
  unread.driveNumber = 1;
  unread.serial = L"SN1";
  unread.firmwareAfter.reset();
  DriveReport failed = unread;
  failed.status = L"Fail";

  // The failed drive has no revision either, so it is its status that keeps it out of the text.
  EXPECT_EQ(NotYetActiveText({active, failed}), L"");
  // A succeeded drive whose revision could not be read back is listed too, with "no revision" in
  // place of one, as nothing shows that the new firmware runs.
  EXPECT_EQ(NotYetActiveText({active, unread}),
            L"Drive 1 (SN1): not yet active (restart needed), it reports no revision");
}

}  // namespace
}  // namespace flox
