// Side-by-side work on a simulated machine, through the threads the machine installs: each
// task starts at its caller's virtual time and the caller goes on from the latest time
// reached, as a wall clock would show it.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/Platform.h"
#include "platform/sim/WireRequests.h"
#include "support/SimMachineFixture.h"

namespace flox::testing {
namespace {

constexpr const char* kMachine = R"({
  "drives": [
    {"number": 0, "serial": "SLOW", "timings": {"identify_ms": 1000, "standby_ms": 100}},
    {"number": 1, "serial": "FAST", "timings": {"identify_ms": 1000}}
  ]
})";

class VirtualLanes : public ::testing::Test {
 protected:
  platform::sim::SimMachine& machine() { return fixture_.machine(); }
  // A task that sends IDENTIFY to the drive `times` times on a handle of its own.
  std::function<void()> Identify(int drive, int times) {
    return [this, drive, times] {
      OpenDevice device(fixture_.storage(), L"\\\\.\\PhysicalDrive" + std::to_wstring(drive));
      for (int i = 0; i < times; ++i) {
        AtaCall call = IdentifyCall();
        SendAta(fixture_.storage(), device.get(), call);
      }
    };
  }

  SimMachineFixture fixture_ {kMachine};
};

TEST_F(VirtualLanes, TasksStartAtTheCallersTimeAndTheCallerGoesOnFromTheLatest) {
  // The caller's own work first: it is at 100 when the tasks start.
  OpenDevice drive0(fixture_.storage(), L"\\\\.\\PhysicalDrive0");
  AtaCall standby = StandbyCall();
  SendAta(fixture_.storage(), drive0.get(), standby);
  ASSERT_EQ(machine().clockMilliseconds(), 100u);

  platform::Concurrency().RunTogether({Identify(0, 2), Identify(1, 1)}, nullptr);

  EXPECT_EQ(machine().clockMilliseconds(), 100u + 2000) << "the longer task's time, not the sum";
  const auto& slow = machine().Drive(0)->trace();
  const auto& fast = machine().Drive(1)->trace();
  ASSERT_EQ(slow.size(), 3u);
  ASSERT_EQ(fast.size(), 1u);
  EXPECT_EQ(slow[1].startMs, 100u);
  EXPECT_EQ(slow[2].endMs, 2100u);
  EXPECT_EQ(fast[0].startMs, 100u) << "both drives were busy at the same time";
  EXPECT_EQ(fast[0].endMs, 1100u);
}

TEST_F(VirtualLanes, TheCallerEndsAtTheLatestOfTheTasksAndItsOwnWorkMeanwhile) {
  const struct {
    const char* what;
    std::vector<std::uint64_t> tasks;  // what each task spends
    std::uint64_t meanwhile;           // what the caller spends meanwhile
    std::uint64_t after;               // the caller's time afterwards, from 500
  } cases[] = {
      {"two equal tasks", {3000, 3000}, 0, 3500},
      {"the longest task", {10, 7000, 300}, 0, 7500},
      {"the caller's own work outlasts the tasks", {1000}, 4000, 4500},
      {"tasks that spend nothing", {0, 0}, 0, 500},
      {"no tasks", {}, 20, 520},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    machine().clock().SetNow(500);
    std::vector<std::function<void()>> tasks;
    for (const std::uint64_t spend : c.tasks) {
      tasks.push_back([this, spend] {
        EXPECT_EQ(machine().clockMilliseconds(), 500u);
        machine().AdvanceClock(spend);
      });
    }
    platform::Concurrency().RunTogether(std::move(tasks), [&] { machine().AdvanceClock(c.meanwhile); });
    EXPECT_EQ(machine().clockMilliseconds(), c.after);
  }
}

}  // namespace
}  // namespace flox::testing
