#pragma once
// Whether this computer runs on battery, from the system's power status
// (GetSystemPowerStatus): the same question the Linux build asks the kernel's power
// supply class.
#include <optional>

#include "platform/windows/Win32.h"

namespace flox::platform::windows {

// The charge in percent when the computer runs on its battery (the mains supply is off
// line); nothing on mains power, without a battery, or when the system does not know.
std::optional<int> BatteryPercentOnBattery(const SYSTEM_POWER_STATUS& status);

// The same for this computer now.
std::optional<int> BatteryPercentOnBattery();

}  // namespace flox::platform::windows
