// A power loss in the middle of a firmware download: the drive throws away what it had
// staged, keeps its old firmware, and a later run updates it as if nothing had happened.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/AppFixture.h"
#include "app/DialogTemplates.h"
#include "app/DriveList.h"
#include "app/ProcessState.h"

namespace flox {
namespace {

using testing::AppTest;
using testing::DriveText;
using testing::MachineJson;

class InterruptedUpdate : public AppTest {
 protected:
  // The next run, on the machine as this one saved it.
  void RunAgainOn(const std::string& saved) {
    services_.reset();  // the services this machine installed go before the next one's
    Load(saved);
    window->OnCommand(IDC_RESCAN);
    window->RunUpdate();
  }
};

TEST_F(InterruptedUpdate, APowerLossAtSegmentThreeLeavesTheOldFirmwareAndTheNextRunUpdates) {
  DriveText losing {0, "SN0"};
  losing.extra = "\"faults\": {\"power_loss_at_segment\": 3}";
  Load(MachineJson({losing, DriveText {1, "SN1"}}));
  StartUp();
  window->RunUpdate();

  EXPECT_EQ(Cell(0, kColumnUpdate), L"Fail");
  EXPECT_EQ(Cell(1, kColumnUpdate), L"Success");
  EXPECT_EQ(Machine().Drive(0)->firmwareRevision(), "N1550X07");
  EXPECT_EQ(ExitCode(), 3000);
  EXPECT_EQ(log.Messages().back(), "#1, SN1, KR0PN1234567890ABCDFA02 , Healthy Drive");

  // The journal: two segments taken, the third never answered, and nothing after it.
  const auto saved = nlohmann::json::parse(Machine().ToJson(true));
  const auto& journal = saved["drives"][0]["journal"];
  std::vector<std::string> downloads;
  for (const auto& entry : journal) {
    if (entry["command"] == "0x92") downloads.push_back(entry["lba"].dump() + " " + entry["result"].get<std::string>());
  }
  EXPECT_EQ(downloads, (std::vector<std::string> {"0 ok", "32768 ok", "65536 no answer"}));
  EXPECT_EQ(journal.back()["command"], "0x92");

  // Saved, the drive is back on its old firmware with the event spent.
  EXPECT_EQ(saved["drives"][0]["firmware"], "N1550X07");
  EXPECT_FALSE(saved["drives"][0].contains("faults"));

  RunAgainOn(Machine().ToJson());
  EXPECT_EQ(Cell(0, kColumnUpdate), L"Success");
  EXPECT_EQ(Machine().Drive(0)->firmwareRevision(), "N1550X08");
  EXPECT_EQ(ExitCode(), 0);
}

}  // namespace
}  // namespace flox
