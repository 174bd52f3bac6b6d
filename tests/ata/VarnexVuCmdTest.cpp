// The vendor-unique commands byte for byte: the parameter page and the pass-through
// records of the parameter and execute commands.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "WireBytes.h"
#include "ata/VarnexVuCmd.h"

namespace flox::testing {
namespace {

// Commands are set up through their public methods and then compared with bytes written out by
// hand; nothing is sent to a device. Page copies a command's data buffer, or gives an empty vector
// when there is none, and Record builds the expected pass-through record. Buffer addresses change
// from run to run, so a test whose command carries data writes the real address into the expected
// record at byte 24 before comparing.
std::vector<std::uint8_t> Page(CSataCmd& command) {
  std::uint32_t length = 0;
  const std::uint8_t* data = command.GetDataBuffer(length);
  return data == nullptr ? std::vector<std::uint8_t> {} : std::vector<std::uint8_t>(data, data + length);
}

// The 48-byte record of a vendor command: length 48, flags, transfer length, timeout 10,
// the buffer's address, and a current task file of features, count, LBA 0, device 40h,
// command FFh.
std::vector<std::uint8_t> Record(std::uint16_t flags, std::uint32_t length, std::uint8_t features, std::uint8_t count) {
  std::vector<std::uint8_t> bytes(48, 0);
  bytes[0] = 48;
  // Keeps the low byte of the flags only, which is enough for the values used here, 10h to 14h.
  bytes[2] = static_cast<std::uint8_t>(flags);
  // Little-endian: 512 becomes 00 02 and 1024 becomes 00 04. The upper two length bytes stay zero,
  // so lengths must remain below 65536.
  bytes[8] = static_cast<std::uint8_t>(length);
  bytes[9] = static_cast<std::uint8_t>(length >> 8);
  bytes[12] = 10;
  const std::array<std::uint8_t, 8> current {features, count, 0, 0, 0, 0x40, 0xFF, 0};
  // Bytes 32 to 39, the previous task file, stay zero; the current one follows at 40.
  std::copy(current.begin(), current.end(), bytes.begin() + 40);
  return bytes;
}

TEST(VarnexVuCmd, TheParameterCommandCarriesTheCodeAndArgumentsAsLittleEndianWordsFromByteZero) {
  CSataVarnexVuCmd command;
  ASSERT_TRUE(command.InitVendorCommand(1, 0x14, 10));
  // A013h is stored as 13 A0 00 00. The second word is zero and looks the same as the untouched
  // page.
  const std::array<std::uint32_t, 2> words {0xA013, 0};
  command.WriteParameters(words);

  std::vector<std::uint8_t> expected(512, 0);
  expected[0] = 0x13;
  expected[1] = 0xA0;
  EXPECT_EQ(Page(command), expected);

  std::vector<std::uint8_t> record = Record(0x14, 512, 0x00, 1);
  std::uint32_t length = 0;
  PutPointer(record, 24, command.GetDataBuffer(length));
  EXPECT_EQ(BytesOf(command.Record()), record);
}

TEST(VarnexVuCmd, SettingOneParameterRewritesTheFirstThreeWords) {
  CSataVarnexVuCmd command;
  ASSERT_TRUE(command.InitVendorCommand(1, 0x14, 10));
  command.SetParameter1(7);
  // Set out of order on purpose of the check: the values must land by parameter number, giving 7,
  // 5, 9, and setting one must keep those set before.
  command.SetParameter3(9);
  command.SetParameter2(5);
  const std::vector<std::uint8_t> page = Page(command);
  EXPECT_EQ(std::vector<std::uint8_t>(page.begin(), page.begin() + 16),
            (std::vector<std::uint8_t> {7, 0, 0, 0, 5, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(VarnexVuCmd, WritingParametersWithoutABufferOrValuesOrPastThePageChangesNothing) {
  CSataVarnexVuCmd bare;
  const std::array<std::uint32_t, 1> one {1};
  bare.WriteParameters(one);  // no buffer: nothing to write into
  EXPECT_TRUE(Page(bare).empty());

  CSataVarnexVuCmd command;
  ASSERT_TRUE(command.InitVendorCommand(1, 0x14, 10));
  command.WriteParameters({});
  std::vector<std::uint32_t> many(200, 0x01010101);  // 800 bytes for a 512-byte page
  command.WriteParameters(many);
  // Of the 200 words the first 128 fill the page (128 * 4 = 512) and the rest are dropped. Each
  // byte of 01010101h is 1, hence a page of ones.
  EXPECT_EQ(Page(command), std::vector<std::uint8_t>(512, 1));
}

TEST(VarnexVuCmd, InitialisingAgainClearsTheTaskFilesAndTheOldPage) {
  CSataVarnexVuCmd command;
  // Leaves values in the task file that the initialisation has to wipe.
  command.SetLbaLow(0x12);
  command.SetFeatures(0x34);
  ASSERT_TRUE(command.InitVendorCommand(2, 0x12, 30));
  // Two pages of 512 bytes, all zero.
  EXPECT_EQ(Page(command), std::vector<std::uint8_t>(1024, 0));
  const auto& record = command.Record();
  EXPECT_EQ(record.CurrentTaskFile[0], 0);  // features
  EXPECT_EQ(record.CurrentTaskFile[1], 2);  // pages
  EXPECT_EQ(record.CurrentTaskFile[2], 0);  // LBA low
  EXPECT_EQ(record.TimeOutValue, 30u);
  EXPECT_EQ(record.AtaFlags, 0x12);
}

TEST(VarnexVuCmd, TheExecuteCommandsRunWithoutDataOrWithTheCallersPages) {
  CSataVarnexVuExecuteCmd execute;
  // No set-up call is needed: the constructor alone yields the record. The whole 48 bytes are
  // compared, so the buffer address must be zero too.
  EXPECT_EQ(BytesOf(execute.Record()), Record(0x10, 0, 0x01, 0));

  std::array<std::uint8_t, 512> result {};
  CSataVarnexVuExecuteGet get;
  // The record points straight at the caller's array, which therefore has to outlive the command's
  // use of it.
  get.AttachDataBuffer(1, result.data());
  std::vector<std::uint8_t> expected = Record(0x12, 512, 0x01, 1);
  PutPointer(expected, 24, result.data());
  EXPECT_EQ(BytesOf(get.Record()), expected);

  CSataVarnexVuExecuteSet set;
  // Here the command supplies the buffer itself: two sectors make the 1024 bytes expected below.
  ASSERT_EQ(set.SetSectorCount(2, 1), 1);
  std::uint32_t length = 0;
  expected = Record(0x14, 1024, 0x01, 2);
  PutPointer(expected, 24, set.GetDataBuffer(length));
  EXPECT_EQ(BytesOf(set.Record()), expected);
}

}  // namespace
}  // namespace flox::testing
