#include "disk/IdentifyFacts.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/wire/LittleEndian.h"

namespace flox {
namespace {

namespace wire = platform::wire;

using Page = std::array<std::uint8_t, wire::kIdentifyPageSize>;

void SetWord(Page& page, std::size_t word, std::uint16_t value) { wire::WriteLe16(page.data() + 2 * word, value); }

Page WithName(std::uint16_t word84, std::uint16_t word87, std::array<std::uint16_t, 4> name) {
  Page page {};
  SetWord(page, 84, word84);
  SetWord(page, 87, word87);
  for (std::size_t i = 0; i < name.size(); ++i) SetWord(page, 108 + i, name[i]);
  return page;
}

TEST(WorldWideName, IsReadOnlyWhenAValidFeatureWordSaysTheDriveHasOne) {
  constexpr std::array<std::uint16_t, 4> kName {0x5001, 0xB44A, 0x1234, 0xABCD};
  struct Case {
    const char* what;
    Page page;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"word 84 says so: word 108 leads", WithName(0x4120, 0x4020, kName), "5001b44a1234abcd"},
      {"word 87 alone says so", WithName(0x4020, 0x4120, kName), "5001b44a1234abcd"},
      {"neither has bit 8", WithName(0x4020, 0x4020, kName), std::nullopt},
      {"bit 8 in words that are not valid (00b, 11b)", WithName(0x0120, 0xC120, kName), std::nullopt},
      {"a page of ones is no valid word", WithName(0xFFFF, 0xFFFF, kName), std::nullopt},
      {"a name of zeros names no drive", WithName(0x4120, 0x4120, {0, 0, 0, 0}), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(AtaWorldWideName(c.page), c.expected) << c.what;
}

}  // namespace
}  // namespace flox
