/*
 * Asks for consent before a start on low battery power; without a machine or a battery reading the
 * start goes ahead unasked.
 */
#include "app/BatteryWarning.h"

#include "log/Format.h"

namespace flox {

std::wstring LowBatteryWarning(int percent) {
  return FormatText(
      L"This computer runs on battery (%d%%). If the power fails during the update, a drive can be "
      L"left unusable. Connect the power supply, or press OK to start anyway.",
      percent);
}

bool ConfirmStartOnBattery(platform::IDialogToolkit& toolkit, platform::IMachine* machine) {
  if (machine == nullptr) return true;
  const std::optional<int> percent = machine->BatteryPercentOnBattery();
  // A charge equal to the limit passes without a question; only a lower one brings up the box,
  // where Cancel yields false.
  if (!percent || *percent >= kLowBatteryPercent) return true;
  platform::MessageBoxRequest request;
  request.text = LowBatteryWarning(*percent);
  request.buttons = platform::MessageBoxButtons::OkCancel;
  return toolkit.ShowMessageBox(request) == platform::MessageBoxAnswer::Ok;
}

}  // namespace flox
