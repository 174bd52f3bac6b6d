/*
 * Gives the battery charge only while the computer runs on battery; the version without a
 * parameter queries the system and hands the record to the other, and a failed query gives
 * nothing.
 */
#include "platform/windows/PowerStatus.h"

namespace flox::platform::windows {
namespace {

// Values of SYSTEM_POWER_STATUS as the system documents them.
constexpr BYTE kMainsOffLine = 0;       // ACLineStatus: 1 on line, 255 unknown
constexpr BYTE kNoSystemBattery = 128;  // BatteryFlag bit
constexpr BYTE kBatteryFlagUnknown = 255;
constexpr BYTE kPercentUnknown = 255;  // BatteryLifePercent

}  // namespace

std::optional<int> BatteryPercentOnBattery(const SYSTEM_POWER_STATUS& status) {
  // ACLineStatus 255 (unknown) leaves here too; 0 with BatteryFlag 0 and 57 percent goes through
  // to 57.
  if (status.ACLineStatus != kMainsOffLine) return std::nullopt;
  if (status.BatteryFlag == kBatteryFlagUnknown || (status.BatteryFlag & kNoSystemBattery) != 0) return std::nullopt;
  if (status.BatteryLifePercent == kPercentUnknown || status.BatteryLifePercent > 100) return std::nullopt;
  return static_cast<int>(status.BatteryLifePercent);
}

std::optional<int> BatteryPercentOnBattery() {
  SYSTEM_POWER_STATUS status {};
  if (!::GetSystemPowerStatus(&status)) return std::nullopt;
  return BatteryPercentOnBattery(status);
}

}  // namespace flox::platform::windows
