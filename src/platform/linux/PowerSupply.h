#pragma once
// Whether this computer runs on battery, from the kernel's power supply class
// (/sys/class/power_supply/*: "type", "online", "status", "capacity").
#include <optional>

#include "platform/linux/SystemCalls.h"

namespace flox::platform::linux_ {

// The charge in percent when a battery discharges and no mains (or USB) supply is online;
// with several batteries the lowest. Nothing on mains power, without a battery, or when the
// kernel does not say.
std::optional<int> BatteryPercentOnBattery(ISystemCalls& calls);

}  // namespace flox::platform::linux_
