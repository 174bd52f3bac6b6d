// The check of the stand-in images must be the zip/PNG CRC-32, or images made on one
// system would be refused by the simulated drive of another.
#include "platform/sim/Crc32.h"

#include <gtest/gtest.h>

#include <string_view>

namespace flox::testing {
namespace {

std::uint32_t CrcOf(std::string_view text) {
  return platform::sim::Crc32(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TEST(Crc32, MatchesTheStandardCheckValues) {
  EXPECT_EQ(CrcOf(""), 0x00000000u);
  EXPECT_EQ(CrcOf("123456789"), 0xCBF43926u);
  EXPECT_EQ(CrcOf("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

}  // namespace
}  // namespace flox::testing
