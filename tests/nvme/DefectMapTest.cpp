// Decoding the entries of a controller core's defect map.
#include <gtest/gtest.h>

#include <vector>

#include "nvme/DefectMap.h"
#include "platform/wire/LittleEndian.h"

namespace flox {
namespace {

TEST(DefectMap, EntriesDecodeByTheCoresAddressLayout) {
  struct Case {
    std::uint32_t entry, lastDie, blockBits;
    DefectEntry expected;  // bad, type, multi-plane, channel, die, block
  };
  const Case cases[] = {
      // Last die 3: two index bits, all channel; 11-bit block above them.
      {0x80000000u | 1u << 24 | 13, 3, 0, {1, 1, 0, 1, 0, 3}},
      // One die: no index bits, the block starts at bit 0.
      {2u << 24 | 1u << 23 | 0x7FF, 0, 0, {0, 2, 1, 0, 0, 0x7FF}},
      // 11-bit blocks drop bit 11 of the block; 12-bit blocks keep it.
      {4u << 24 | (0xFFFu << 3 | 5), 7, 0, {0, 4, 0, 1, 1, 0x7FF}},
      {4u << 24 | (0xFFFu << 3 | 5), 7, 1, {0, 4, 0, 1, 1, 0xFFF}},
      // Last die 5: floor(log2(6)) = 2 index bits.
      {0x7Fu << 24 | 0x12, 5, 0, {0, 0x7F, 0, 2, 0, 4}},
      // The widest last die asks for 32 index bits: the 23 the address has are all index.
      {0x7FFFFF, 0xFFFFFFFFu, 0, {0, 0, 0, 3, 0x1FFFFF, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const DefectEntry got = DecodeDefect(c.entry, MakeDefectAddressLayout(c.lastDie, c.blockBits));
    EXPECT_EQ(got.badFlag, c.expected.badFlag);
    EXPECT_EQ(got.type, c.expected.type);
    EXPECT_EQ(got.multiPlane, c.expected.multiPlane);
    EXPECT_EQ(got.channel, c.expected.channel);
    EXPECT_EQ(got.die, c.expected.die);
    EXPECT_EQ(got.block, c.expected.block);
  }
}

TEST(DefectMap, TheCountIsCappedAtWhatFitsInTheMap) {
  std::vector<std::uint8_t> map(4096, 0);
  EXPECT_TRUE(DefectEntries(map).empty());
  platform::wire::WriteLe32(map.data(), 5000);
  platform::wire::WriteLe32(map.data() + 4 * 1023, 0xABCD);
  const std::vector<std::uint32_t> entries = DefectEntries(map);
  ASSERT_EQ(entries.size(), 1023u);
  EXPECT_EQ(entries.back(), 0xABCDu);
}

}  // namespace
}  // namespace flox
