#include "health/HealthVerdict.h"

#include <gtest/gtest.h>

namespace flox {
namespace {

// A data page whose positions 12 and 13 carry the raw values a and b.
std::array<std::uint8_t, kSmartPageSize> PageWith(std::uint64_t a, std::uint64_t b) {
  std::array<std::uint8_t, kSmartPageSize> page {};
  for (std::size_t i = 0; i < 6; ++i) {
    page[151 + i] = static_cast<std::uint8_t>(a >> (8 * i));
    page[163 + i] = static_cast<std::uint8_t>(b >> (8 * i));
  }
  return page;
}

TEST(HealthVerdict, HalfOrMoreOfTheSumInPositionTwelveMeansReplace) {
  struct Case {
    std::uint64_t a;
    std::uint64_t b;
    const wchar_t* verdict;
  };
  for (const Case& c : {Case {0, 0, L"Healthy Drive"}, Case {1, 1, L"Need to Replace"}, Case {1, 2, L"Healthy Drive"},
                        Case {5, 0, L"Need to Replace"}, Case {0, 7, L"Healthy Drive"},
                        // Just under and just over the half: the line lies at exactly 50 %.
                        Case {999999, 1000001, L"Healthy Drive"}, Case {1000001, 999999, L"Need to Replace"},
                        Case {0xFFFFFFFFFFFF, 0xFFFFFFFFFFFE, L"Need to Replace"}}) {
    EXPECT_EQ(EvaluateHealth(PageWith(c.a, c.b)), c.verdict) << c.a << " / " << c.b;
  }
}

TEST(HealthVerdict, AllSixRawBytesCountAndNothingElseOfThePageDoes) {
  std::array<std::uint8_t, kSmartPageSize> page = PageWith(0, 0);
  page[156] = 0x01;  // A = 2^40
  page[163] = 0xFF;  // B = 255
  EXPECT_EQ(EvaluateHealth(page), L"Need to Replace");

  // Ids, values and the bytes around the raw fields play no part.
  std::array<std::uint8_t, kSmartPageSize> busy = PageWith(1, 3);
  for (std::size_t i = 0; i < busy.size(); ++i) {
    const bool raw = (i >= 151 && i <= 156) || (i >= 163 && i <= 168);
    if (!raw) busy[i] = 0xEE;
  }
  EXPECT_EQ(EvaluateHealth(busy), L"Healthy Drive");
}

}  // namespace
}  // namespace flox
