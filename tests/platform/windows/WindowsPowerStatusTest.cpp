// The low-battery warning's question on Windows: does this computer run on its battery,
// and with how much charge.
#include <gtest/gtest.h>

#include "platform/windows/PowerStatus.h"

namespace flox::platform::windows {
namespace {

SYSTEM_POWER_STATUS Status(BYTE mains, BYTE flag, BYTE percent) {
  SYSTEM_POWER_STATUS status {};
  status.ACLineStatus = mains;
  status.BatteryFlag = flag;
  status.BatteryLifePercent = percent;
  return status;
}

TEST(WindowsPowerStatus, OnlyABatteryRunningTheComputerWithoutMainsGivesItsCharge) {
  const struct {
    SYSTEM_POWER_STATUS status;
    std::optional<int> expected;
  } cases[] = {
      {Status(0, 2, 20), 20},               // on battery, low (flag 2)
      {Status(0, 1, 85), 85},               // on battery, high (flag 1)
      {Status(0, 4, 3), 3},                 // critical
      {Status(1, 8, 20), std::nullopt},     // mains on line, charging
      {Status(1, 1, 100), std::nullopt},    // mains on line, full
      {Status(255, 1, 40), std::nullopt},   // mains unknown
      {Status(0, 128, 255), std::nullopt},  // no system battery
      {Status(0, 255, 50), std::nullopt},   // battery state unknown
      {Status(0, 2, 255), std::nullopt},    // charge unknown
  };
  for (const auto& [status, expected] : cases) {
    EXPECT_EQ(BatteryPercentOnBattery(status), expected)
        << int(status.ACLineStatus) << "/" << int(status.BatteryFlag) << "/" << int(status.BatteryLifePercent);
  }
}

}  // namespace
}  // namespace flox::platform::windows
