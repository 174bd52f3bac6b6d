// Twenty drives that take the time real ones take, on the virtual clock: in turn, a run
// lasts as long as all the drives together; with "/parallel", about as long as the slowest
// drive, while the members of a RAID set still never work at the same time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/AppFixture.h"
#include "app/DialogTemplates.h"
#include "app/DriveList.h"
#include "app/DriveSpan.h"

namespace flox {
namespace {

using platform::sim::SimSataDrive;
using testing::DriveSpanSince;
using testing::DriveText;
using Span = testing::DriveSpan;

// A current enterprise drive: one 128-block segment 54 ms, activation 4.5 s.
std::string Timings(int segmentMs) {
  return "\"timings\": {\"identify_ms\": 1, \"smart_ms\": 2, \"segment_ms\": " + std::to_string(segmentMs) +
         ", \"activation_ms\": 4500, \"standby_ms\": 20, \"log_read_ms\": 1, \"log_write_ms\": 2}";
}

class DriveTime : public testing::AppTest {
 protected:
  // Runs the ticked rows; the time the run took on the virtual clock.
  std::uint64_t TimedRun() {
    since_ = Machine().clockMilliseconds();
    EXPECT_EQ(window->RunUpdate(), 1);
    return Machine().clockMilliseconds() - since_;
  }
  Span SpanOf(const SimSataDrive& drive) const { return DriveSpanSince(drive, since_); }

  std::uint64_t since_ = 0;
};

// Twenty direct drives; drive 7 is the slowest (its segments take longer).
std::string TwentyDrives() {
  std::vector<DriveText> drives;
  for (int number = 0; number < 20; ++number) {
    DriveText drive {number, "SN" + std::to_string(number)};
    drive.extra = Timings(number == 7 ? 80 : 54);
    drives.push_back(std::move(drive));
  }
  return testing::MachineJson(drives);
}

class TwentyDriveRun : public DriveTime, public ::testing::WithParamInterface<bool> {};

TEST_P(TwentyDriveRun, InTurnTakesTheSumOfItsDrivesAndSideBySideAboutTheSlowestDrive) {
  const bool parallel = GetParam();
  Load(TwentyDrives());
  StartUp(parallel ? L"/parallel" : L"");
  ASSERT_EQ(List().GetItemCount(), 20);
  const std::uint64_t wall = TimedRun();

  std::uint64_t sum = 0;
  std::uint64_t slowest = 0;
  for (int number = 0; number < 20; ++number) {
    const Span span = SpanOf(*Machine().Drive(number));
    EXPECT_GE(span.length(), 38u * 54 + 4500) << number;  // the whole image went to every drive
    sum += span.length();
    slowest = std::max(slowest, span.length());
    EXPECT_EQ(Cell(number, kColumnUpdate), L"Success");
  }
  EXPECT_EQ(slowest, SpanOf(*Machine().Drive(7)).length());
  if (parallel) {
    EXPECT_GE(wall, slowest);
    EXPECT_LE(wall * 10, slowest * 11) << "the run took " << wall << " ms; its slowest drive " << slowest;
  } else {
    EXPECT_EQ(wall, sum);
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, TwentyDriveRun, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Parallel" : "InTurn"; });

TEST_F(DriveTime, MembersOfARaidSetNeverWorkAtTheSameTimeWhileOtherDrivesDo) {
  DriveText direct {0, "SN0"};
  direct.extra = Timings(54);
  Load(
      R"({"drives": [{"number": 1, "bus_type": 8, "routes": [], "sectors": 250069680, "scsi": {"port": 2, "bus": 0}}, )" +
      testing::DriveJson(direct) + R"(], "scsi_ports": [{"port": 2, "raid_type": 1, "drives": [)" +
      testing::RaidMemberJson("5000c500a1b2c301", "M1", Timings(54)) + ", " +
      testing::RaidMemberJson("5000c500a1b2c302", "M2", Timings(54)) + "]}]}");
  StartUp(L"/parallel");
  ASSERT_EQ(List().GetItemCount(), 3);
  const std::uint64_t wall = TimedRun();

  const auto& members = Machine().FindPort(2)->members();
  const Span first = SpanOf(*members[0].drive);
  const Span second = SpanOf(*members[1].drive);
  const Span alone = SpanOf(*Machine().Drive(0));
  EXPECT_FALSE(first.Overlaps(second)) << first.start << "-" << first.end << " and " << second.start << "-"
                                       << second.end;
  EXPECT_LE(first.end, second.start);  // in row order
  EXPECT_TRUE(alone.Overlaps(first));
  EXPECT_EQ(wall, second.end - since_);  // the set, one member after the other, is the longest work
}

}  // namespace
}  // namespace flox
