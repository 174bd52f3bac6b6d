/*
 * Pins the decimal text of a 128-bit number given as two 64-bit halves, the low half first.
 */
#include "log/Decimal128.h"

#include <gtest/gtest.h>

namespace flox {
namespace {

TEST(Decimal128, PrintsAllOneHundredTwentyEightBits) {
  EXPECT_EQ(Decimal128(0, 0), "0");
  EXPECT_EQ(Decimal128(1234567890, 0), "1234567890");
  EXPECT_EQ(Decimal128(0, 1), "18446744073709551616");
  EXPECT_EQ(Decimal128(~0ull, ~0ull), "340282366920938463463374607431768211455");
}

}  // namespace
}  // namespace flox
