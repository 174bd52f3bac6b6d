/*
 * Checks the ATA command objects before anything is sent: the pass-through record each one builds,
 * its data buffer, its 48-bit flag and its command code. The record test runs once for each entry
 * of a shared table, which builds the command and holds the expected bytes. The other tests look
 * at freshly constructed commands.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "SevenCommands.h"
#include "WireBytes.h"
#include "ata/AtaCommands.h"

namespace flox::testing {
namespace {

class EachCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(EachCommand, SendsItsPassThroughRecordByteForByte) {
  const auto command = GetParam().build();
  std::uint32_t length = 0;
  const std::uint8_t* buffer = command->GetDataBuffer(length);

  std::vector<std::uint8_t> expected(GetParam().record.begin(), GetParam().record.end());
  // The record holds the address of the command's own buffer at offset 24. It differs from run to
  // run, so it is put into the expected bytes before they are compared.
  PutPointer(expected, 24, buffer);
  EXPECT_EQ(BytesOf(command->Record()), expected);
  EXPECT_EQ(length, command->Record().DataTransferLength);
}

INSTANTIATE_TEST_SUITE_P(SevenCommands, EachCommand, ::testing::ValuesIn(SevenCommands()),
                         [](const auto& info) { return info.param.name; });

// Zeros matter because a read that brings nothing back must not leave chance bytes that look like
// an answer.
TEST(AtaCommands, TheOneBlockReadsHaveAZeroFilledBufferBeforeTheyAreSent) {
  CSataAtaIdentify identify;
  CSataAtaSMARTReadData smart;
  CSataAtaSMARTThreshHoldData thresholds;
  for (CSataCmd* command : std::vector<CSataCmd*> {&identify, &smart, &thresholds}) {
    std::uint32_t length = 0;
    const std::uint8_t* buffer = command->GetDataBuffer(length);
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(length, 512u);
    EXPECT_TRUE(std::all_of(buffer, buffer + length, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(command->GetSectorCount(), 1u);
    EXPECT_EQ(command->Is48Bit(), 0);
  }
}

TEST(AtaCommands, TheLogCommandsAre48BitFromTheStartAndCarryNoBufferUntilCounted) {
  CSataAtaReadLogExt read;
  CSataAtaWriteLogExt write;
  for (CSataCmd* command : std::vector<CSataCmd*> {&read, &write}) {
    // The length starts at 1, so the zero expected below shows that the call sets it even when it
    // returns no buffer.
    std::uint32_t length = 1;
    EXPECT_EQ(command->Is48Bit(), 1);
    EXPECT_EQ(command->GetDataBuffer(length), nullptr);
    EXPECT_EQ(length, 0u);
  }
  EXPECT_EQ(read.GetCommandCode(), 0x2F);
  EXPECT_EQ(write.GetCommandCode(), 0x3F);
}

TEST(AtaCommands, TheCommandCodeIsKeptForReporting) {
  EXPECT_EQ(CSataAtaIdentify().GetCommandCode(), 0xEC);
  EXPECT_EQ(CSataAtaSMARTReadData().GetCommandCode(), 0xB0);
  EXPECT_EQ(CSataAtaDownloadMicrocode().GetCommandCode(), 0x92);
  EXPECT_EQ(CSataStandbyImmediate().GetCommandCode(), 0xE0);
}

}  // namespace
}  // namespace flox::testing
