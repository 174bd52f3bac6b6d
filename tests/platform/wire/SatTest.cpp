/*
 * Checks the translation between ATA register records and the SCSI blocks that carry them. One
 * record is built into a 16-byte pass-through block, compared byte by byte, and parsed back; in
 * the other direction, returned registers are packed into sense data, parsed and written into a
 * record. Distinct register values make a swapped pair show up.
 */
#include "platform/wire/Sat.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace flox::sat {
namespace {

// A 48-bit READ LOG EXT with every register distinct.
wire::AtaPassThroughDirect ReadLogRecord() {
  wire::AtaPassThroughDirect record {};
  record.Length = sizeof(record);
  record.AtaFlags = wire::kAtaFlagsDataIn | wire::kAtaFlags48BitCommand;
  record.DataTransferLength = 2 * 512;
  // Both arrays run features, count, LBA low, mid, high; the current one goes on with device and
  // command. The count of 2 matches the 2 * 512 bytes of transfer length.
  const std::array<std::uint8_t, 8> previous {0xA1, 0x00, 0xA3, 0xA4, 0xA5};
  const std::array<std::uint8_t, 8> current {0xB1, 0x02, 0xB3, 0xB4, 0xB5, 0x40, 0x2F};
  std::copy(previous.begin(), previous.end(), record.PreviousTaskFile);
  std::copy(current.begin(), current.end(), record.CurrentTaskFile);
  return record;
}

TEST(Sat, RoutesDifferOnlyInTheBitsTheirOptionsName) {
  const wire::AtaPassThroughDirect record = ReadLogRecord();
  const Transfer in {Direction::In, true};
  using Cdb = std::array<std::uint8_t, 16>;
  // Byte 2 is 0x2E: 0x20 asks for the registers back, 0x08 means from the device, 0x04 a length in
  // blocks, 0x02 a length taken from the count. Without the first option it is 0x0E. Byte 1 is
  // protocol 4 shifted left by one, plus 1 when extended, and the high registers are carried
  // either way.
  EXPECT_EQ(BuildAtaPassThrough16(record, in, {.checkConditionWithData = true, .extendFor48Bit = false}),
            (Cdb {0x85, 0x08, 0x2E, 0xA1, 0xB1, 0x00, 0x02, 0xA3, 0xB3, 0xA4, 0xB4, 0xA5, 0xB5, 0x40, 0x2F, 0}));
  EXPECT_EQ(BuildAtaPassThrough16(record, in, {.checkConditionWithData = false, .extendFor48Bit = true}),
            (Cdb {0x85, 0x09, 0x0E, 0xA1, 0xB1, 0x00, 0x02, 0xA3, 0xB3, 0xA4, 0xB4, 0xA5, 0xB5, 0x40, 0x2F, 0}));
  // Without data the registers are the answer, whatever the options say.
  EXPECT_EQ(BuildAtaPassThrough16(record, {}, {.checkConditionWithData = false})[2], 0x28);
}

TEST(Sat, AReadBlockGivesBackTheRegistersAndTheLengthItWasBuiltFrom) {
  const wire::AtaPassThroughDirect record = ReadLogRecord();
  const auto cdb = BuildAtaPassThrough16(record, {Direction::In, true}, {.extendFor48Bit = true});
  const auto read = ReadAtaPassThrough16(cdb);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->protocol, kProtocolPioDataIn);
  EXPECT_TRUE(read->extend);
  EXPECT_TRUE(read->checkCondition);
  EXPECT_TRUE(read->fromDevice);
  EXPECT_TRUE(read->lengthInBlocks);
  EXPECT_EQ(read->lengthField, kLengthInCount);
  EXPECT_EQ(read->lengthUnits, 2u);
  // Five previous and seven current registers are compared, as the record has no more that the
  // block carries.
  EXPECT_TRUE(std::equal(read->previousTaskFile.begin(), read->previousTaskFile.begin() + 5, record.PreviousTaskFile));
  EXPECT_TRUE(std::equal(read->currentTaskFile.begin(), read->currentTaskFile.begin() + 7, record.CurrentTaskFile));
  // Twelve bytes cannot hold the 16-byte block, so nothing is parsed.
  EXPECT_FALSE(ReadAtaPassThrough16(std::span(cdb).first(12)).has_value());
}

TEST(Sat, TheStatusReturnATranslationWritesIsReadBackRegisterForRegister) {
  ReturnedRegisters sent;
  sent.extend = kExtend;
  sent.error = 0x04;
  sent.status = 0x51;
  sent.device = 0xE0;
  sent.count = 0x11;
  sent.countHigh = 0x12;
  sent.lbaLow = 0x21;
  sent.lbaLowHigh = 0x22;
  sent.lbaMid = 0x31;
  sent.lbaMidHigh = 0x32;
  sent.lbaHigh = 0x41;
  sent.lbaHighHigh = 0x42;
  const auto sense = StatusReturnSense(0x0B, 0x00, 0x00, sent);
  const SenseData read = ParseSense(sense, sense.size());
  ASSERT_TRUE(read.registers.has_value());
  wire::AtaPassThroughDirect record {};
  WriteRegisters(*read.registers, record);
  // The high halves land in the previous registers and the low halves in the current ones. Error
  // and status take the places that features and command have in a request.
  const std::array<std::uint8_t, 8> previous {0x01, 0x12, 0x22, 0x32, 0x42};
  const std::array<std::uint8_t, 8> current {0x04, 0x11, 0x21, 0x31, 0x41, 0xE0, 0x51};
  EXPECT_TRUE(std::equal(previous.begin(), previous.end(), record.PreviousTaskFile));
  EXPECT_TRUE(std::equal(current.begin(), current.end(), record.CurrentTaskFile));
  // 0x0B is the sense key for an aborted command.
  EXPECT_EQ(read.senseKey, 0x0B);
}

}  // namespace
}  // namespace flox::sat
