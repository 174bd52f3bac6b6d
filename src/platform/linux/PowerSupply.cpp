/*
 * Walks the kernel's power supply folders once and folds them into one answer: an online mains or
 * USB supply ends the walk with nothing, while batteries feed a discharging flag and a lowest
 * charge that are judged after the last entry.
 */
#include "platform/linux/PowerSupply.h"

#include <algorithm>

#include "platform/linux/SysfsAttributes.h"

namespace flox::platform::linux_ {
namespace {

constexpr char kPowerSupplies[] = "/sys/class/power_supply";

}  // namespace

std::optional<int> BatteryPercentOnBattery(ISystemCalls& calls) {
  const auto supplies = calls.ListDirectory(kPowerSupplies);
  if (!supplies) return std::nullopt;
  bool discharging = false;
  std::optional<int> lowest;
  for (const std::string& name : *supplies) {
    const std::string folder = std::string(kPowerSupplies) + "/" + name;
    const std::optional<std::string> type = ReadAttribute(calls, folder + "/type");
    if (!type) continue;
    if (*type == "Mains" || *type == "USB") {
      if (ReadNumberAttribute(calls, folder + "/online") == 1u) return std::nullopt;
    } else if (*type == "Battery") {
      discharging = discharging || ReadAttribute(calls, folder + "/status") == "Discharging";
      if (const auto capacity = ReadNumberAttribute(calls, folder + "/capacity"); capacity && *capacity <= 100) {
        // Starting from 100, the highest charge let through above, makes the first reading win:
        // 80, then 35, gives 35.
        lowest = std::min(lowest.value_or(100), static_cast<int>(*capacity));
      }
    }
  }
  // One discharging battery is enough; the lowest charge may belong to another one.
  if (!discharging) return std::nullopt;
  return lowest;
}

}  // namespace flox::platform::linux_
