#include "disk/SmartPage.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/wire/SmartPage.h"

namespace flox {
namespace {

using platform::wire::kSmartPageSize;

TEST(SmartPage, OnlyTheRevisionCapabilityTimeAndFlagWordsAreExchanged) {
  std::array<std::uint8_t, kSmartPageSize> page {};
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i * 7 + 1);
  const std::array<std::uint8_t, kSmartPageSize> original = page;

  SwapSmartDataWords(page);

  std::set<std::size_t> swappedWords = {0, 364, 368};
  for (std::size_t position = 0; position < 30; ++position) swappedWords.insert(3 + 12 * position);
  for (std::size_t i = 0; i < page.size(); ++i) {
    if (swappedWords.count(i) != 0) {
      EXPECT_EQ(page[i], original[i + 1]) << i;
      EXPECT_EQ(page[i + 1], original[i]) << i;
      ++i;
    } else {
      EXPECT_EQ(page[i], original[i]) << i;
    }
  }
}

TEST(SmartPage, AnAttributesFlagLowByteEndsUpAtItsThirdByte) {
  std::array<std::uint8_t, kSmartPageSize> page {};
  page[2] = 0x09;  // id
  page[3] = 0x32;  // flags, low byte first as the drive sends them
  page[4] = 0x01;
  SwapSmartDataWords(page);
  EXPECT_EQ(page[2], 0x09);
  EXPECT_EQ(page[3], 0x01);
  EXPECT_EQ(page[4], 0x32);
}

}  // namespace
}  // namespace flox
