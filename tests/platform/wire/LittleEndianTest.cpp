/*
 * Checks that integers are read and written low byte first at fixed widths, and read at a width
 * given by the caller. Known bytes are compared with the numbers they form.
 */
#include "platform/wire/LittleEndian.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace flox::platform::wire {
namespace {

TEST(LittleEndian, TheLowByteComesFirstWhateverTheWidth) {
  const std::array<std::uint8_t, 8> bytes {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};
  EXPECT_EQ(ReadLe16(bytes.data()), 0x0201u);
  EXPECT_EQ(ReadLe32(bytes.data()), 0x04030201u);
  EXPECT_EQ(ReadLe64(bytes.data()), 0x8807060504030201ull);
  // Three bytes from offset 1, 02 03 04, give 0x040302.
  EXPECT_EQ(ReadLe(bytes.data() + 1, 3), 0x040302u);
}

TEST(LittleEndian, WritingPutsBackTheBytesThatReadingTakes) {
  std::array<std::uint8_t, 10> bytes {};
  // Starting at offset 1 leaves a zero on either side to show a stray write.
  WriteLe64(bytes.data() + 1, 0x8807060504030201ull);
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 10> {0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88, 0}));
  WriteLe16(bytes.data(), 0xBEEF);
  EXPECT_EQ(bytes[0], 0xEF);
  EXPECT_EQ(bytes[1], 0xBE);
  EXPECT_EQ(bytes[2], 0x02);  // nothing past the field
}

}  // namespace
}  // namespace flox::platform::wire
