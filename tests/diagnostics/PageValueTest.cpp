// Reading a number out of a diagnostic page: never beyond the page, however large the
// offset it is asked for.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "diagnostics/TalvexExportFrame.h"

namespace flox {
namespace {

TEST(PageValue, ANumberIsReadLittleEndianOnlyWhenItLiesWhollyInsideThePage) {
  const std::vector<std::uint8_t> page {0x01, 0x02, 0x03, 0x04};
  EXPECT_EQ(PageValue(page, 0, 4), 0x04030201u);
  EXPECT_EQ(PageValue(page, 2, 2), 0x0403u);
  EXPECT_EQ(PageValue(page, 3, 2), 0u);
  EXPECT_EQ(PageValue(page, 0, 5), 0u);
  // offset + width wraps around to 1 here: it must not pass for a read inside the page.
  EXPECT_EQ(PageValue(page, std::numeric_limits<std::size_t>::max(), 2), 0u);
}

}  // namespace
}  // namespace flox
