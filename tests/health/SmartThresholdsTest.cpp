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

CSataSMARTInfo Pages(std::initializer_list<Position> positions) {
  CSataSMARTInfo info;
  for (const Position& p : positions) {
    const std::size_t offset = SmartAttributeOffset(p.index);
    info.Data[offset] = p.id;
    info.Data[offset + 3] = p.current;
    info.Thresholds[offset + 1] = p.threshold;
  }
  return info;
}

TEST(SmartThresholds, OnlyNormalisedValuesAtOrBelowANonZeroThresholdCount) {
  const CSataSMARTInfo info = Pages({
      {0, 1, 100, 6},    // well above
      {1, 5, 10, 10},    // at the threshold: counts
      {2, 9, 0, 0},      // no threshold at all
      {3, 0, 1, 50},     // an empty position
      {4, 12, 11, 10},   // one above
      {29, 171, 1, 2},   // below, in the last position
  });
  const std::vector<SmartThresholdCrossing> crossings = SmartThresholdCrossings(info, 1);
  ASSERT_EQ(crossings.size(), 2u);
  EXPECT_EQ(crossings[0].id, 5);
  EXPECT_EQ(crossings[0].name, L"Retired Block Count");
  EXPECT_EQ(crossings[1].id, 171);
  EXPECT_EQ(SmartThresholdCrossingsText(crossings),
            L"5 Retired Block Count (10 <= 10), 171 Program Fail Count (1 <= 2)");
}

TEST(SmartThresholds, TheCustomersOwnNameIsUsed) {
  const auto crossings = SmartThresholdCrossings(Pages({{0, 181, 1, 5}}), 1);
  ASSERT_EQ(crossings.size(), 1u);
  EXPECT_EQ(crossings[0].name, L"Program Fail Count");
}

}  // namespace
}  // namespace flox
