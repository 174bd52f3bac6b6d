#pragma once
// The warning before Start on a machine that runs on a low battery: a power failure in the
// middle of a firmware download can leave a drive unusable. The user may still start.
#include <string>

#include "platform/DialogToolkit.h"
#include "platform/Machine.h"

namespace flox {

// Below this charge, in percent, Start warns.
inline constexpr int kLowBatteryPercent = 30;

// The warning's text for a charge in percent.
std::wstring LowBatteryWarning(int percent);

// Asks before a run on a machine that runs on battery below kLowBatteryPercent: true when
// the run may go on (no warning was due, or the user pressed OK). machine may be null.
bool ConfirmStartOnBattery(platform::IDialogToolkit& toolkit, platform::IMachine* machine);

}  // namespace flox
