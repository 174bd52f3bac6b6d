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

TEST_F(RunRecord, EachRowRecordsHowFarItsUpdateGotAndWhatTheDriveReportsAfterwards) {
  DriveText taken {0, "SN0"};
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
  EXPECT_FALSE(failedDownload.firmwareAfter.has_value());
  EXPECT_FALSE(failedDownload.logSequence.has_value());

  const DriveReport& failedSmart = report.drives[2];
  EXPECT_EQ(failedSmart.failureStage, FailureStage::Smart);
  EXPECT_EQ(failedSmart.firmwareAfter, L"N1550X08");  // written, then the SMART read failed
  EXPECT_EQ(failedSmart.health, L"");

  const DriveReport& waiting = report.drives[3];
  EXPECT_EQ(waiting.status, L"Success");
  EXPECT_EQ(waiting.firmwareAfter, L"N1550X07");
  EXPECT_TRUE(waiting.NotYetActive());
  EXPECT_EQ(waiting.logSequence, 2);

  const DriveReport& notSupported = report.drives[4];
  EXPECT_FALSE(notSupported.supported);
  EXPECT_FALSE(notSupported.ticked);
  EXPECT_EQ(notSupported.status, L"");
  EXPECT_FALSE(notSupported.firmwareTarget.has_value());

  // The row, the log and the exit code keep their rules; the summary names the drive that
  // still runs its old firmware.
  EXPECT_EQ(Cell(3, kColumnUpdate), L"Success");
  EXPECT_EQ(Cell(3, kColumnFw), L"N1550X08");
  EXPECT_EQ(ExitCode(), 3000);
  ASSERT_EQ(toolkit.messages.size(), 1u);
  EXPECT_NE(toolkit.messages[0].note.find(L"Drive 3 (SN3): not yet active (restart needed), it reports N1550X07"),
            std::wstring::npos)
      << toolkit.messages[0].note;
  EXPECT_EQ(toolkit.messages[0].note.find(L"Drive 0"), std::wstring::npos);

  const nlohmann::json json = nlohmann::json::parse(RunReportJson(report));
  EXPECT_EQ(
      json["summary"],
      (nlohmann::json {
          {"ticked", 4}, {"succeeded", 2}, {"failed", 2}, {"not_yet_active", 1}, {"would_update", 0}, {"current", 0}}));
  EXPECT_EQ(json["drives"][1]["failure_stage"], "download");
  EXPECT_EQ(json["drives"][3]["firmware_active"], false);
  EXPECT_EQ(json["drives"][4]["status"], "untouched");
  EXPECT_EQ(json["drives"][0]["health"]["attributes"][1], (nlohmann::json {{"position", 13}, {"id", 14}, {"raw", 7}}));
}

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

TEST(NotYetActiveText, ListsOnlySucceededTickedDrivesThatReportAnotherRevision) {
  DriveReport active;
  active.driveNumber = 0;
  active.ticked = true;
  active.status = L"Success";
  active.downloaded = true;
  active.firmwareTarget = L"N1550X08";
  active.firmwareAfter = L"N1550X08";
  DriveReport unread = active;
  unread.driveNumber = 1;
  unread.serial = L"SN1";
  unread.firmwareAfter.reset();
  DriveReport failed = unread;
  failed.status = L"Fail";

  EXPECT_EQ(NotYetActiveText({active, failed}), L"");
  EXPECT_EQ(NotYetActiveText({active, unread}),
            L"Drive 1 (SN1): not yet active (restart needed), it reports no revision");
}

}  // namespace
}  // namespace flox
