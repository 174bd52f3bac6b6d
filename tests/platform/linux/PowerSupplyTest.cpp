// Whether the computer runs on battery, as the kernel's power supply class tells it.
#include "platform/linux/PowerSupply.h"

#include <gtest/gtest.h>

#include "support/ScriptedSystemCalls.h"

namespace flox::platform::linux_ {
namespace {

using testing::ScriptedSystemCalls;

TEST(PowerSupply, ALaptopOffMainsReportsItsLowestBatteryAndAWirelessMouseCountsForNothing) {
  ScriptedSystemCalls calls("laptop");
  EXPECT_EQ(BatteryPercentOnBattery(calls), 24);
}

TEST(PowerSupply, MainsOnlineOrNoPowerSupplyClassMeansNotOnBattery) {
  ScriptedSystemCalls workstation("workstation");  // mains online, battery charging at 12 %
  EXPECT_EQ(BatteryPercentOnBattery(workstation), std::nullopt);
  ScriptedSystemCalls bare("no-disks");
  EXPECT_EQ(BatteryPercentOnBattery(bare), std::nullopt);
}

}  // namespace
}  // namespace flox::platform::linux_
