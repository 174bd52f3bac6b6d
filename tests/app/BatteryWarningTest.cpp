// Start on a machine that runs on a low battery: the user is warned and may still start.
#include "app/BatteryWarning.h"

#include <gtest/gtest.h>

#include "app/AppFixture.h"
#include "app/DialogTemplates.h"
#include "app/DriveList.h"

namespace flox {
namespace {

using testing::AppTest;
using testing::DriveText;
using testing::MachineJson;

// A machine that only knows its power source; the drives come from the fixture's machine.
class PoweredMachine final : public platform::IMachine {
 public:
  explicit PoweredMachine(std::optional<int> battery) : battery_(battery) {}
  platform::Services MachineServices() override { return {}; }
  std::wstring AccessProblem() override { return {}; }
  std::wstring DeviceNode(int) const override { return {}; }
  bool Save(std::wstring&) const override { return true; }
  void Refresh() override {}
  // No value means mains power, as in the OnMains case; a number is the charge while the machine
  // runs on its battery.
  std::optional<int> BatteryPercentOnBattery() override { return battery_; }

 private:
  std::optional<int> battery_;
};

// The answer is set even where no box is expected. OnMains and AtThirtyPercent carry Cancel, so a
// warning shown by mistake would also stop the run and fail the check on updated.
struct PowerCase {
  const char* name;
  std::optional<int> battery;
  platform::MessageBoxAnswer answer;
  bool warned;
  bool updated;
};

class BatteryWarning : public AppTest, public ::testing::WithParamInterface<PowerCase> {};

TEST_P(BatteryWarning, StartWarnsBelowThirtyPercentAndRunsUnlessTheUserCancels) {
  const PowerCase& power = GetParam();
  PoweredMachine machine(power.battery);
  Load(MachineJson({DriveText {0, "SN0"}}));
  // Built here instead of through StartUp, which has no parameter for the machine that reports the
  // battery.
  window = std::make_unique<CFLOX_WindowsDlg>(toolkit, L"/log=" + log.path().wstring(), &machine);
  window->OnInitDialog(toolkit.window);
  // Must be set before IDC_START is sent, because the question is asked and answered inside that
  // call.
  toolkit.messageBoxAnswer = power.answer;

  window->OnCommand(IDC_START);

  // Only the first box is examined, so the warning has to come before anything else the start
  // shows.
  const bool warned =
      !toolkit.messages.empty() && toolkit.messages[0].text.find(L"runs on battery") != std::wstring::npos;
  EXPECT_EQ(warned, power.warned);
  if (warned) {
    EXPECT_EQ(toolkit.messages[0].text, LowBatteryWarning(*power.battery));
    EXPECT_EQ(toolkit.messages[0].buttons, platform::MessageBoxButtons::OkCancel);
  }
  EXPECT_EQ(Cell(0, kColumnUpdate), power.updated ? L"Success" : L"Ready");
  // Looks at the drive as well as the list: after Cancel, not one 0x92 command may have reached
  // it.
  EXPECT_EQ(CommandsSent(0, 0x92) > 0, power.updated);
}

// 30 and 29 sit on either side of the limit: at 30 the run starts unasked, at 29 the user is asked
// first.
INSTANTIATE_TEST_SUITE_P(
    PowerSources, BatteryWarning,
    ::testing::Values(PowerCase {"OnMains", std::nullopt, platform::MessageBoxAnswer::Cancel, false, true},
                      PowerCase {"AtThirtyPercent", 30, platform::MessageBoxAnswer::Cancel, false, true},
                      PowerCase {"LowAndGoingOn", 29, platform::MessageBoxAnswer::Ok, true, true},
                      PowerCase {"LowAndCancelled", 5, platform::MessageBoxAnswer::Cancel, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LowBatteryWarning, NamesTheChargeAndTheRisk) {
  EXPECT_EQ(LowBatteryWarning(12),
            L"This computer runs on battery (12%). If the power fails during the update, a drive can be left "
            L"unusable. Connect the power supply, or press OK to start anyway.");
}

}  // namespace
}  // namespace flox
