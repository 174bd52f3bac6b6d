/*
 * Checks how an ATA command is wrapped in a CSMI STP frame and how the answered frame is read
 * back. Commands are turned into a frame through allocation and filling, and the bytes are
 * compared at their fixed offsets. For the answers, the same frame is altered as a driver would
 * leave it and then judged. The data starts at offset 164 in both directions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "SevenCommands.h"
#include "ata/CsmiFrame.h"
#include "ata/SataCmd.h"
#include "platform/wire/Ata.h"

namespace flox::testing {
namespace {

namespace wire = platform::wire;

const std::uint8_t kSasAddress[8] {0x50, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};

// The frame is sized from the record's transfer length, and filling it fails if the two do not
// agree. The bytes are copied out because the frame frees its memory at the end.
std::vector<std::uint8_t> FrameOf(const CSataCmd& command) {
  csmi::StpFrame frame = csmi::AllocateStpFrame(command.Record().DataTransferLength);
  EXPECT_TRUE(frame.IsAllocated());
  EXPECT_TRUE(csmi::FillStpFrame(command.Record(), kSasAddress, frame.Span()));
  return {frame.bytes.get(), frame.bytes.get() + frame.size};
}

// Every register byte has its own value, so a swapped pair would show. The low LBA bytes B3 B4 B5
// go before the device byte and the high ones A3 A4 A5 after it. Features and sector count are
// split in the same way, B1 and A1, B2 and A2.
TEST(CsmiFrame, CarriesEveryRegisterInTheHostToDeviceFisAndTheDataBehindTheHeader) {
  CSataCmd command;
  command.SetAtaFlags(wire::kAtaFlagsNoData);
  command.SetSectorCount(0xA2B2, 0);
  command.SetAtaFlags(0x1C);  // data out, 48-bit, DMA
  command.AllocDataBuffer(512);
  command.SetFeatures(0xA1B1);
  command.SetLba(0xA5A4A3B5B4B3ull);
  command.SetDevice(0xE0);
  command.SetCommand(0x3F);
  command.SetTimeout(30);
  const std::uint8_t data[] {0xDE, 0xAD};
  ASSERT_TRUE(command.WriteData(data, 2));

  std::vector<std::uint8_t> expected {
      0x1C, 0x00, 0x00, 0x00,                          // HeaderLength 28
      'C',  'S',  'M',  'I',  'S',  'A',  'S',  0x00,  // Signature
      0x1E, 0x00, 0x00, 0x00,                          // Timeout 30
      0x19, 0x00, 0x00, 0x00,                          // ControlCode 25
      0x00, 0x00, 0x00, 0x00,                          // ReturnCode
      0x8C, 0x02, 0x00, 0x00,                          // Length 680 - 28
      0x00, 0x00, 0x00, 0x00,                          // phy, port, rate, reserved
      0x50, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,  // DestinationSASAddress
      0x00, 0x00, 0x00, 0x00,                          //
      0x27, 0x80, 0x3F, 0xB1, 0xB3, 0xB4, 0xB5, 0xE0,  // CommandFIS, C bit set
      0xA3, 0xA4, 0xA5, 0xA1, 0xB2, 0xA2, 0x00, 0x00,  //
      0x00, 0x00, 0x00, 0x00,                          //
      0x32, 0x00, 0x00, 0x00,                          // Flags: write, PIO, DMA
      0x00, 0x02, 0x00, 0x00,                          // DataLength 512
  };
  expected.resize(164, 0);  // ConnectionStatus, StatusFIS, SCR, DataBytes
  expected.push_back(0xDE);
  expected.push_back(0xAD);
  // A frame without data already takes 168 bytes, four more than the data offset. With 512 bytes
  // of data that makes 680.
  expected.resize(164 + 512 + 4, 0);

  EXPECT_EQ(FrameOf(command), expected);
}

class EachCommandOverCsmi : public ::testing::TestWithParam<CommandCase> {};

TEST_P(EachCommandOverCsmi, SetsItsFlagsAndDataLength) {
  const auto command = GetParam().build();
  const std::vector<std::uint8_t> frame = FrameOf(*command);
  std::uint32_t flags = 0;
  std::uint32_t dataLength = 0;
  // Flags lie at offset 64 and the data length at 68, right behind the 20 bytes of the command
  // FIS.
  std::memcpy(&flags, frame.data() + 64, 4);
  std::memcpy(&dataLength, frame.data() + 68, 4);
  EXPECT_EQ(flags, GetParam().csmiFlags);
  EXPECT_EQ(dataLength, command->Record().DataTransferLength);
  EXPECT_EQ(frame.size(), 168u + dataLength);
}

INSTANTIATE_TEST_SUITE_P(SevenCommands, EachCommandOverCsmi, ::testing::ValuesIn(SevenCommands()),
                         [](const auto& info) { return info.param.name; });

// The frame has room for no data, 168 bytes, while the command needs 680. Filling must refuse it
// rather than write past its end.
TEST(CsmiFrame, AFrameOfTheWrongSizeIsNotFilled) {
  CSataCmd command;
  command.AllocDataBuffer(512);
  csmi::StpFrame frame = csmi::AllocateStpFrame(0);
  EXPECT_FALSE(csmi::FillStpFrame(command.Record(), kSasAddress, frame.Span()));
}

// In 32 bits, 0xFFFFFFF0 plus 168 wraps round to 152, less than an empty frame needs.
TEST(CsmiFrame, ADataLengthThatOverflowsTheRequestIsNotAllocated) {
  EXPECT_FALSE(csmi::AllocateStpFrame(0xFFFFFFF0u).IsAllocated());
}

// --- reading the answer -----------------------------------------------------------------

struct StpAnswer {
  std::uint32_t returnCode = 0;
  std::uint8_t connectionStatus = 0;
  // 0x50 is a ready drive without an error. The default answer is therefore a success, and each
  // failing case changes one field of it.
  std::uint8_t status = 0x50;
};

// Offset 20 is the return code in the header, 72 the connection status and 78 the status byte
// within the status FIS. The data area is filled with 0x5A, without the last four bytes, which are
// not data.
std::vector<std::uint8_t> Answered(const CSataCmd& command, const StpAnswer& answer) {
  std::vector<std::uint8_t> frame = FrameOf(command);
  std::memcpy(frame.data() + 20, &answer.returnCode, 4);
  frame[72] = answer.connectionStatus;
  frame[78] = answer.status;
  std::fill(frame.begin() + 164, frame.end() - 4, 0x5A);  // the data the drive sent
  return frame;
}

TEST(CsmiAnswer, SuccessBringsBackStatusAndData) {
  CSataCmd command;
  command.SetAtaFlags(wire::kAtaFlagsDataIn);
  command.AllocDataBuffer(512);
  // The record is a copy, but it points to the command's own buffer. The status is therefore read
  // from the copy and the data from the command.
  wire::AtaPassThroughDirect record = command.Record();
  EXPECT_EQ(csmi::JudgeStpAnswer(Answered(command, {}), record), CMD_OK);
  EXPECT_EQ(record.CurrentTaskFile[wire::kTfCommand], 0x50);
  std::uint32_t length = 0;
  const std::uint8_t* buffer = command.GetDataBuffer(length);
  EXPECT_TRUE(std::all_of(buffer, buffer + length, [](std::uint8_t b) { return b == 0x5A; }));
}

TEST(CsmiAnswer, AnyReportedErrorFailsWithoutCopyingData) {
  // Each answer reports one error alone: the driver's return code, the connection status, or the
  // error bit in the drive's status, 0x51. Any one of them is enough to fail.
  for (const StpAnswer& answer : {StpAnswer {1, 0, 0x50}, StpAnswer {0, 3, 0x50}, StpAnswer {0, 0, 0x51}}) {
    CSataCmd command;
    command.SetAtaFlags(wire::kAtaFlagsDataIn);
    command.AllocDataBuffer(512);
    wire::AtaPassThroughDirect record = command.Record();
    EXPECT_EQ(csmi::JudgeStpAnswer(Answered(command, answer), record), CMD_ERR_DEVICE);
    EXPECT_EQ(record.CurrentTaskFile[wire::kTfCommand], answer.status);
    std::uint32_t length = 0;
    const std::uint8_t* buffer = command.GetDataBuffer(length);
    // The frame did hold 0x5A bytes, so a buffer still full of zeros proves that nothing was
    // copied.
    EXPECT_TRUE(std::all_of(buffer, buffer + length, [](std::uint8_t b) { return b == 0; }));
  }
}

}  // namespace
}  // namespace flox::testing
