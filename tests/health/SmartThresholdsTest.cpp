#include "health/SmartThresholds.h"

#include <gtest/gtest.h>

namespace flox {
namespace {

struct Position {
  std::size_t index;
  std::uint8_t id;
  std::uint8_t current;
  std::uint8_t threshold;
};

// Both pages list the attributes at the same positions, as most drives do.
CSataSMARTInfo Pages(std::initializer_list<Position> positions) {
  CSataSMARTInfo info;
  for (const Position& p : positions) {
    const std::size_t offset = SmartAttributeOffset(p.index);
    info.Data[offset] = p.id;
    info.Data[offset + 3] = p.current;
    info.Thresholds[offset] = p.id;
    info.Thresholds[offset + 1] = p.threshold;
  }
  return info;
}

TEST(SmartThresholds, OnlyNormalisedValuesAtOrBelowANonZeroThresholdCount) {
  const CSataSMARTInfo info = Pages({
      {0, 1, 100, 6},   // well above
      {1, 5, 10, 10},   // at the threshold: counts
      {2, 9, 0, 0},     // no threshold at all
      {3, 0, 1, 50},    // an empty position
      {4, 12, 11, 10},  // one above
      {29, 171, 1, 2},  // below, in the last position
  });
  const std::vector<SmartThresholdCrossing> crossings = SmartThresholdCrossings(info, 1);
  ASSERT_EQ(crossings.size(), 2u);
  EXPECT_EQ(crossings[0].id, 5);
  EXPECT_EQ(crossings[0].name, L"Retired Block Count");
  EXPECT_EQ(crossings[1].id, 171);
  EXPECT_EQ(SmartThresholdCrossingsText(crossings),
            L"5 Retired Block Count (10 <= 10), 171 Program Fail Count (1 <= 2)");
}

TEST(SmartThresholds, EachAttributeIsJudgedByTheThresholdTheDriveGivesForItsOwnId) {
  // The data page lists 9, 5 and 12; the threshold page lists 5, 9 and nothing for 12.
  CSataSMARTInfo info;
  const auto put = [](std::array<std::uint8_t, kSmartPageSize>& page, std::size_t index, std::uint8_t id,
                      std::size_t at, std::uint8_t value) {
    page[SmartAttributeOffset(index)] = id;
    page[SmartAttributeOffset(index) + at] = value;
  };
  put(info.Data, 0, 9, 3, 30);
  put(info.Data, 1, 5, 3, 8);
  put(info.Data, 2, 12, 3, 1);
  put(info.Thresholds, 0, 5, 1, 10);
  put(info.Thresholds, 1, 9, 1, 40);
  EXPECT_EQ(SmartThresholdCrossingsText(SmartThresholdCrossings(info, 1)),
            L"9 Power On Hours (30 <= 40), 5 Retired Block Count (8 <= 10)");
}

TEST(SmartThresholds, TheCustomersOwnNameIsUsed) {
  const auto crossings = SmartThresholdCrossings(Pages({{0, 181, 1, 5}}), 1);
  ASSERT_EQ(crossings.size(), 1u);
  EXPECT_EQ(crossings[0].name, L"Program Fail Count");
}

}  // namespace
}  // namespace flox
