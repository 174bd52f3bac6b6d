/*
 * Checks how a command object fills its ATA record before anything is sent: the register setters,
 * the data buffer and the target address. Registers are kept in two task files of 8 bytes, the
 * current one for low bytes and the previous one for high bytes, and high bytes turn the command
 * into a 48-bit one. The buffer is either allocated by the command or attached by the caller, and
 * the record's length and pointer have to follow it in both cases. No device or scripted stack is
 * involved.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "ata/SataCmd.h"
#include "platform/wire/Ata.h"

namespace flox {
namespace {

namespace wire = platform::wire;

// Copies the raw array into a std::array, so that a test can compare all eight registers at once
// and GoogleTest can print them on a mismatch.
std::array<std::uint8_t, 8> Current(const CSataCmd& command) {
  std::array<std::uint8_t, 8> file {};
  std::copy_n(command.Record().CurrentTaskFile, 8, file.begin());
  return file;
}

std::array<std::uint8_t, 8> Previous(const CSataCmd& command) {
  std::array<std::uint8_t, 8> file {};
  std::copy_n(command.Record().PreviousTaskFile, 8, file.begin());
  return file;
}

bool AllZero(const std::uint8_t* buffer, std::uint32_t length) {
  return std::all_of(buffer, buffer + length, [](std::uint8_t b) { return b == 0; });
}

// The device register is the one register that does not start at zero: it holds 40h. The -1
// defaults mark an unaddressed command, since 0 is a valid number for a drive, port or bus.
TEST(SataCmd, AFreshCommandHasItsDefaults) {
  CSataCmd command;
  EXPECT_EQ(command.Record().Length, 48);
  EXPECT_EQ(command.Record().TimeOutValue, 10u);
  EXPECT_EQ(Current(command), (std::array<std::uint8_t, 8> {0, 0, 0, 0, 0, 0x40, 0, 0}));
  EXPECT_EQ(command.GetErrorCode(), CMD_NOT_RUN);
  EXPECT_EQ(command.GetPhysicalDriveNo(), -1);
  EXPECT_EQ(command.GetScsiPort(), -1);
  EXPECT_EQ(command.GetScsiBus(), -1);
  EXPECT_EQ(command.GetTransport(), TRANSPORT_ATA_PT);
  // Starts at 7 so that the later check proves the call writes 0 when there is no buffer and does
  // not just leave the variable alone.
  std::uint32_t length = 7;
  EXPECT_EQ(command.GetDataBuffer(length), nullptr);
  EXPECT_EQ(length, 0u);
}

// Each setter writes the low byte into the current register and the high byte into the
// previous one, never a zero byte, and a written high byte makes the command 48-bit.
struct SetterCase {
  const char* name;
  void (*set)(CSataCmd&);
  std::array<std::uint8_t, 8> current;
  std::array<std::uint8_t, 8> previous;
  std::int32_t is48Bit;
};

class RegisterSetter : public ::testing::TestWithParam<SetterCase> {};

// Both task files are compared in full, so a setter that touches a neighbouring register fails as
// well.
TEST_P(RegisterSetter, WritesOnlyItsNonZeroBytes) {
  CSataCmd command;
  GetParam().set(command);
  EXPECT_EQ(Current(command), GetParam().current);
  EXPECT_EQ(Previous(command), GetParam().previous);
  EXPECT_EQ(command.Is48Bit(), GetParam().is48Bit);
}

// The LBA 665544332211h shows the split: 11, 22, 33 go to current registers 2 to 4 and 44, 55, 66
// to the same places in the previous file. C24F00h has a zero low byte, which is skipped, and no
// high bytes, so it stays a 28-bit command.
INSTANTIATE_TEST_SUITE_P(
    SataCmd, RegisterSetter,
    ::testing::Values(
        SetterCase {"Features1234",
                    [](CSataCmd& c) { c.SetFeatures(0x1234); },
                    {0x34, 0, 0, 0, 0, 0x40, 0, 0},
                    {0x12, 0, 0, 0, 0, 0, 0, 0},
                    1},
        SetterCase {
            "FeaturesZeroChangesNothing", [](CSataCmd& c) { c.SetFeatures(0); }, {0, 0, 0, 0, 0, 0x40, 0, 0}, {}, 0},
        SetterCase {
            "FeaturesLowOnly", [](CSataCmd& c) { c.SetFeatures(0x00D0); }, {0xD0, 0, 0, 0, 0, 0x40, 0, 0}, {}, 0},
        SetterCase {"FeaturesHighOnlyKeepsTheCurrentRegister",
                    [](CSataCmd& c) {
                      c.SetFeatures(0x0011);
                      // The low byte of 2200h is zero and is skipped, so 11h from the first call
                      // remains while 22h goes to the previous register.
                      c.SetFeatures(0x2200);
                    },
                    {0x11, 0, 0, 0, 0, 0x40, 0, 0},
                    {0x22, 0, 0, 0, 0, 0, 0, 0},
                    1},
        SetterCase {"Lba48SpreadsOverBothTaskFiles",
                    [](CSataCmd& c) { c.SetLba(0x665544332211ull); },
                    {0, 0, 0x11, 0x22, 0x33, 0x40, 0, 0},
                    {0, 0, 0x44, 0x55, 0x66, 0, 0, 0},
                    1},
        SetterCase {"Lba28StaysInTheCurrentTaskFile",
                    [](CSataCmd& c) { c.SetLba(0x00C24F00ull); },
                    {0, 0, 0, 0x4F, 0xC2, 0x40, 0, 0},
                    {},
                    0},
        SetterCase {"LbaZeroByteLeavesAnEarlierValue",
                    [](CSataCmd& c) {
                      c.SetLbaLow(0x9A);
                      // Zero does not clear the register. Code that reuses a command for a lower
                      // address therefore keeps old LBA bytes wherever the new ones are zero.
                      c.SetLbaLow(0);
                    },
                    {0, 0, 0x9A, 0, 0, 0x40, 0, 0},
                    {},
                    0},
        SetterCase {"LbaPairs",
                    [](CSataCmd& c) {
                      // Covers the three mixes: both bytes set, low only (04 goes to the current
                      // register) and high only (06 goes to the previous one, and the current
                      // register stays 0).
                      c.SetLbaLowPair(0x0201);
                      c.SetLbaMidPair(0x0004);
                      c.SetLbaHighPair(0x0600);
                    },
                    {0, 0, 0x01, 0x04, 0, 0x40, 0, 0},
                    {0, 0, 0x02, 0, 0x06, 0, 0, 0},
                    1},
        SetterCase {"CommandAndDeviceAlwaysWrite",
                    [](CSataCmd& c) {
                      c.SetCommand(0xEC);
                      // Unlike the other setters, this one writes a zero too and so removes the
                      // default 40h.
                      c.SetDevice(0);
                    },
                    {0, 0, 0, 0, 0, 0, 0xEC, 0},
                    {},
                    0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SataCmd, AllocDataBufferRoundsUpToWholeZeroFilledBlocks) {
  struct Case {
    std::int64_t size;
    std::uint32_t length;
  };
  // Sizes round up to multiples of 512: 1 gives 512, 513 gives 1024. Zero and negative sizes give
  // no buffer at all, and the length in the record must agree with the one GetDataBuffer reports.
  for (const Case& c : {Case {1, 512}, Case {512, 512}, Case {513, 1024}, Case {0, 0}, Case {-5, 0}}) {
    CSataCmd command;
    command.AllocDataBuffer(c.size);
    std::uint32_t length = 99;
    const std::uint8_t* buffer = command.GetDataBuffer(length);
    EXPECT_EQ(length, c.length) << "size " << c.size;
    EXPECT_EQ(command.Record().DataTransferLength, c.length) << "size " << c.size;
    EXPECT_EQ(buffer == nullptr, c.length == 0) << "size " << c.size;
    if (buffer != nullptr) {
      EXPECT_TRUE(AllZero(buffer, length));
    }
  }
}

TEST(SataCmd, ABufferTooLargeForThe32BitLengthIsNotAllocated) {
  CSataCmd command;
  // 2^32 does not fit the 32-bit length field; cut to 32 bits it would be 0. The shift has to be
  // done on a 64-bit 1, because shifting a 32-bit int by 32 is undefined.
  command.AllocDataBuffer(std::int64_t {1} << 32);
  std::uint32_t length = 0;
  EXPECT_EQ(command.GetDataBuffer(length), nullptr);
  EXPECT_EQ(command.Record().DataTransferLength, 0u);
}

TEST(SataCmd, SetSectorCountAllocatesCountBlocksAndMarksHighCountsAs48Bit) {
  CSataCmd command;
  // The second argument 1 asks for a buffer to match the count: 258 blocks of 512 bytes, or
  // 132096. The count 0102h is split like the other registers, 02 current and 01 previous, and the
  // high byte makes the command 48-bit.
  command.SetSectorCount(0x0102, 1);
  EXPECT_EQ(command.GetSectorCount(), 0x0102u);
  EXPECT_EQ(command.Record().CurrentTaskFile[wire::kTfCount], 0x02);
  EXPECT_EQ(command.Record().PreviousTaskFile[wire::kTfCount], 0x01);
  EXPECT_EQ(command.Is48Bit(), 1);
  EXPECT_EQ(command.Record().DataTransferLength, 0x0102u * 512);
}

TEST(SataCmd, SetSectorCountZeroLeavesNoBufferWithOrWithoutTheNoDataFlag) {
  for (const std::uint16_t flags : {wire::kAtaFlagsNoData, wire::kAtaFlagsDataIn}) {
    CSataCmd command;
    command.SetAtaFlags(flags);
    // Gives the command a buffer first, so the test shows that a count of zero removes an existing
    // one, for a data-in command as well as for one without data.
    command.AllocDataBuffer(512);
    command.SetSectorCount(0, 0);
    std::uint32_t length = 1;
    EXPECT_EQ(command.GetDataBuffer(length), nullptr) << "flags " << flags;
    EXPECT_EQ(command.Record().DataTransferLength, 0u) << "flags " << flags;
  }
}

// The count register is still written, because a command can use it as a parameter without moving
// any data. Only the buffer and the transfer length stay empty.
TEST(SataCmd, ANoDataCommandCountedWithoutAllocationGetsNoBuffer) {
  CSataCmd command;
  command.SetAtaFlags(wire::kAtaFlagsNoData);
  command.SetSectorCount(4, 0);
  EXPECT_EQ(command.Record().CurrentTaskFile[wire::kTfCount], 4);
  EXPECT_EQ(command.Record().DataTransferLength, 0u);
  EXPECT_EQ(command.Record().DataBuffer, nullptr);
}

TEST(SataCmd, WriteDataCopiesOnlyIntoABufferLargeEnough) {
  CSataCmd command;
  const std::array<std::uint8_t, 4> data {1, 2, 3, 4};
  EXPECT_FALSE(command.WriteData(data.data(), 4)) << "no buffer";

  // One byte rounds up to a full block, so 4 bytes fit into a buffer requested with size 1: the
  // allocated size is the limit, not the requested one.
  command.AllocDataBuffer(1);
  EXPECT_TRUE(command.WriteData(data.data(), 4));
  std::uint32_t length = 0;
  const std::uint8_t* buffer = command.GetDataBuffer(length);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer));

  // One byte more than the 512 available. The write is refused as a whole and not shortened, and
  // filling the source with FFh makes a partial copy visible at buffer[4].
  std::array<std::uint8_t, 513> tooMuch {};
  tooMuch.fill(0xFF);
  EXPECT_FALSE(command.WriteData(tooMuch.data(), 513));
  EXPECT_EQ(buffer[4], 0) << "a refused write copies nothing";
}

TEST(SataCmd, AnAttachedBufferIsUsedButNeverFreedByTheCommand) {
  std::array<std::uint8_t, 1024> callerBuffer {};
  {
    CSataCmd command;
    command.AllocDataBuffer(512);
    // Replaces the command's own 512-byte buffer. The count is in blocks, so 2 means 1024 bytes,
    // and it is also written to the count register.
    command.AttachDataBuffer(2, callerBuffer.data());
    std::uint32_t length = 0;
    EXPECT_EQ(command.GetDataBuffer(length), callerBuffer.data());
    EXPECT_EQ(length, 1024u);
    EXPECT_EQ(command.Record().CurrentTaskFile[wire::kTfCount], 2);
    const std::array<std::uint8_t, 2> data {0xAA, 0xBB};
    EXPECT_TRUE(command.WriteData(data.data(), 2));

    // For an attached buffer this only detaches: the pointer and length are cleared, but the
    // caller's memory stays.
    command.FreeDataBuffer();
    EXPECT_EQ(command.GetDataBuffer(length), nullptr);
    EXPECT_EQ(command.Record().DataTransferLength, 0u);
    // Attached again so that the destructor, and not just FreeDataBuffer, runs with a buffer the
    // command does not own.
    command.AttachDataBuffer(1, callerBuffer.data());
  }  // the destructor must leave the caller's (stack) buffer alone
  EXPECT_EQ(callerBuffer[0], 0xAA);
}

// The length must stay 0 and not become 3 * 512 = 1536, or the record would announce a transfer
// with no memory behind it.
TEST(SataCmd, AttachingANullBufferLeavesTheCommandWithoutData) {
  CSataCmd command;
  command.AttachDataBuffer(3, nullptr);
  EXPECT_EQ(command.Record().DataTransferLength, 0u);
  EXPECT_EQ(command.Record().DataBuffer, nullptr);
}

TEST(SataCmd, TheSasAddressIsCopiedAndANullPointerMeansZeroOrUnchanged) {
  const std::uint8_t address[8] {1, 2, 3, 4, 5, 6, 7, 8};
  std::uint8_t out[8] {};
  CSataCmd command;

  // The arguments are drive, transport, bus and port. Four neighbouring integers are easy to swap,
  // so bus 1 and port 2 differ here.
  command.SetTarget(3, TRANSPORT_CSMI, 1, 2, address);
  command.GetSasAddress(out);
  EXPECT_TRUE(std::equal(out, out + 8, address));
  EXPECT_EQ(command.GetPhysicalDriveNo(), 3);
  EXPECT_EQ(command.GetTransport(), TRANSPORT_CSMI);
  EXPECT_EQ(command.GetScsiBus(), 1);
  EXPECT_EQ(command.GetScsiPort(), 2);

  // Retargeting with a null address keeps the old one, so the command still carries the previous
  // drive's SAS address until another is set.
  command.SetTarget(4, TRANSPORT_ATA_PT, 0, 0, nullptr);
  command.CopySasAddress(nullptr);
  command.GetSasAddress(out);
  EXPECT_TRUE(std::equal(out, out + 8, address)) << "null leaves it unchanged";

  // SetSasAddress treats null differently from SetTarget: it clears all eight bytes.
  command.SetSasAddress(nullptr);
  command.GetSasAddress(out);
  EXPECT_TRUE(std::all_of(out, out + 8, [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace flox
