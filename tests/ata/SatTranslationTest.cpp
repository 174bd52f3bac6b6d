/*
 * Checks both halves of the SAT path: turning an ATA command record into a 128-byte SCSI
 * pass-through request, and turning the driver's answer back into an error code and task file
 * registers. The request tests compare whole byte images, so a shifted field shows up as well as a
 * wrong value. The answer tests build a request structure as the driver would leave it and hand it
 * to the judging function together with the record that was sent, which is updated in place. The
 * last group feeds the sense parser directly, mostly with lengths that disagree with the bytes
 * behind them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "SevenCommands.h"
#include "WireBytes.h"
#include "ata/AtaCommands.h"
#include "ata/SatTranslation.h"
#include "platform/wire/Ata.h"
#include "platform/wire/Scsi.h"
#include "support/ScriptedStorageStack.h"
#include "support/TestLogFile.h"

namespace flox::testing {
namespace {

namespace wire = platform::wire;

// The 128-byte request as the driver must see it.
std::vector<std::uint8_t> ExpectedSatRequest(std::uint8_t dataIn, std::uint32_t length, const void* buffer,
                                             const std::array<std::uint8_t, 16>& cdb) {
  // Starting from zeros matters: the gaps in the layout (bytes 20 to 23 before the pointer, 52 to
  // 59 between CDB and sense) are compared too, so the request has to be zeroed before it is
  // filled.
  std::vector<std::uint8_t> bytes(128, 0);
  // These 20 bytes cover offsets 0 to 19. The transfer length is spelled out in little-endian
  // order, so 512 becomes 00 02 00 00.
  const std::uint8_t head[] = {
      0x38,
      0x00,  // Length 56
      0x00,  // ScsiStatus
      0x00,
      0x00,
      0x00,  // PathId, TargetId, Lun
      0x10,  // CdbLength 16
      0x40,  // SenseInfoLength 64
      dataIn,
      0x00,
      0x00,
      0x00,
      static_cast<std::uint8_t>(length),
      static_cast<std::uint8_t>(length >> 8),
      static_cast<std::uint8_t>(length >> 16),
      static_cast<std::uint8_t>(length >> 24),
      0x0A,
      0x00,
      0x00,
      0x00,  // TimeOutValue 10
  };
  std::copy(std::begin(head), std::end(head), bytes.begin());
  // The pointer sits at 24, the next multiple of 8 after the 20-byte head.
  PutPointer(bytes, 24, buffer);
  // 60 is where the 64-byte sense area starts, so it ends at 124 and the structure is padded to
  // 128.
  bytes[32] = 0x3C;  // SenseInfoOffset 60
  std::copy(cdb.begin(), cdb.end(), bytes.begin() + 36);
  return bytes;
}

// Runs each test once per entry of SevenCommands(). An entry supplies a factory for the command
// and the CDB and data direction expected for it, so a new command needs a table entry and no new
// test.
class EachCommandOverSat : public ::testing::TestWithParam<CommandCase> {};

TEST_P(EachCommandOverSat, BuildsItsAtaPassThrough16Block) {
  const auto command = GetParam().build();
  EXPECT_EQ(sat::BuildAtaPassThrough16(command->Record()), GetParam().cdb);
}

TEST_P(EachCommandOverSat, BuildsTheWholeScsiRequest) {
  const auto command = GetParam().build();
  // GetDataBuffer reports the size through this reference, and the returned address is what the
  // request has to carry: the data is passed by pointer and not copied into the request.
  std::uint32_t length = 0;
  const std::uint8_t* buffer = command->GetDataBuffer(length);
  const std::uint8_t dataIn = GetParam().satDataIn;
  // With the direction unspecified, the request must have length 0 and a null pointer, whatever
  // buffer the command reports.
  const bool carriesData = dataIn != wire::kScsiIoctlDataUnspecified;

  EXPECT_EQ(BytesOf(sat::BuildSatRequest(command->Record())),
            ExpectedSatRequest(dataIn, carriesData ? length : 0, carriesData ? buffer : nullptr, GetParam().cdb));
}

INSTANTIATE_TEST_SUITE_P(SevenCommands, EachCommandOverSat, ::testing::ValuesIn(SevenCommands()),
                         [](const auto& info) { return info.param.name; });

// Byte 1 of the CDB holds the protocol shifted left by one, so 10, 11 and 3 appear as 14h, 16h and
// 06h. The same command object is reused with its 512-byte buffer in place, which shows that the
// direction flags pick the protocol: clearing them falls back to 3 although a buffer is still
// allocated.
TEST(SatTranslation, TheVendorUniqueCommandMovesItsDataByDma) {
  CSataCmd command;
  command.SetCommand(0xFF);
  command.SetAtaFlags(wire::kAtaFlagsDataIn);
  command.AllocDataBuffer(512);
  EXPECT_EQ(sat::BuildAtaPassThrough16(command.Record())[1], 10 << 1);
  command.SetAtaFlags(wire::kAtaFlagsDataOut);
  EXPECT_EQ(sat::BuildAtaPassThrough16(command.Record())[1], 11 << 1);
  command.SetAtaFlags(0);
  EXPECT_EQ(sat::BuildAtaPassThrough16(command.Record())[1], 3 << 1);
}

// The expected values split into bits. 20h is set in all four cases. 08h is missing only when the
// data-out flag stands alone, so with both flags set "in" wins. 04h appears once there is a
// buffer, and 02h needs both a buffer and a direction flag. For example, both flags with 512 bytes
// give 20h + 08h + 04h + 02h = 2Eh. DataIn leaves the unspecified value 2 only in that last case;
// a direction without data, or data without a direction, is not a transfer.
TEST(SatTranslation, ByteTwoFollowsDirectionAndLength) {
  struct Case {
    std::uint16_t flags;
    std::int64_t size;
    std::uint8_t byte2;
    std::uint8_t dataIn;
  };
  for (const Case& c : {Case {wire::kAtaFlagsDataIn, 0, 0x28, 2}, Case {wire::kAtaFlagsDataOut, 0, 0x20, 2},
                        Case {0, 512, 0x2C, 2}, Case {wire::kAtaFlagsDataIn | wire::kAtaFlagsDataOut, 512, 0x2E, 1}}) {
    CSataCmd command;
    command.SetAtaFlags(c.flags);
    command.AllocDataBuffer(c.size);
    const auto request = sat::BuildSatRequest(command.Record());
    EXPECT_EQ(request.Sptd.Cdb[2], c.byte2) << "flags " << c.flags << " size " << c.size;
    EXPECT_EQ(request.Sptd.DataIn, c.dataIn) << "flags " << c.flags << " size " << c.size;
  }
}

// All register bytes differ, so any swap is visible: A-values belong to the previous task file,
// B-values to the current one. The CDB holds them as high/low pairs. The LBA A5A4A3B5B4B3h
// therefore splits into B3, B4, B5 (low three bytes) and A3, A4, A5 (high three bytes), which come
// out as A3 B3, A4 B4, A5 B5. The second argument 0 of SetSectorCount keeps the large count from
// allocating a buffer.
TEST(SatTranslation, FortyEightBitRegistersTravelInTheirOwnBytes) {
  CSataCmd command;
  command.SetAtaFlags(wire::kAtaFlagsNoData);
  command.SetFeatures(0xA1B1);
  command.SetSectorCount(0xA2B2, 0);
  command.SetLba(0xA5A4A3B5B4B3ull);
  command.SetCommand(0x25);
  command.SetDevice(0xE0);
  EXPECT_EQ(sat::BuildAtaPassThrough16(command.Record()),
            (std::array<std::uint8_t, 16> {0x85, 0x06, 0x28, 0xA1, 0xB1, 0xA2, 0xB2, 0xA3, 0xB3, 0xA4, 0xB4, 0xA5, 0xB5,
                                           0xE0, 0x25, 0x00}));
}

// --- reading the answer -----------------------------------------------------------------

// Descriptor sense, RECOVERED ERROR / ATA PASS-THROUGH INFORMATION AVAILABLE, with an ATA
// Status Return descriptor: extend 01, error 00, count 0203, LBA 080604 090705 (high to low
// in each task file), device 40, status 50.
const std::vector<std::uint8_t> kRecoveredWithStatusReturn {0x72, 0x01, 0x00, 0x1D, 0x00, 0x00, 0x00, 0x0E,  //
                                                            0x09, 0x0C, 0x01, 0x00, 0x02, 0x03, 0x04, 0x05,
                                                            0x06, 0x07, 0x08, 0x09, 0x40, 0x50};

// Builds a request as it looks after the driver has answered. The sense length is given separately
// from the bytes, so a case can claim fewer or more bytes than it supplies; the copy itself stops
// at the 64 bytes of the sense area.
wire::ScsiPassThroughDirectWithSense Answer(std::uint8_t scsiStatus, const std::vector<std::uint8_t>& sense,
                                            std::size_t senseLength) {
  wire::ScsiPassThroughDirectWithSense request {};
  request.Sptd.ScsiStatus = scsiStatus;
  request.Sptd.SenseInfoLength = static_cast<std::uint8_t>(senseLength);
  std::copy_n(sense.begin(), std::min<std::size_t>(sense.size(), 64), request.Sense);
  return request;
}

// The descriptor interleaves the two task files: its low bytes 03, 05, 07, 09 go to the current
// one and the high bytes 02, 04, 06, 08 to the previous one. The error byte 00 opens the current
// file, and the extend byte 01 ends up in the first previous register.
TEST(SatAnswer, RecoveredErrorWithStatus50SucceedsAndBringsBackTheRegisters) {
  CSataAtaIdentify identify;
  wire::AtaPassThroughDirect record = identify.Record();
  const auto answer =
      Answer(wire::kScsiStatusCheckCondition, kRecoveredWithStatusReturn, kRecoveredWithStatusReturn.size());

  EXPECT_EQ(sat::JudgeSatAnswer(answer, record), CMD_OK);
  const std::vector<std::uint8_t> current(record.CurrentTaskFile, record.CurrentTaskFile + 8);
  const std::vector<std::uint8_t> previous(record.PreviousTaskFile, record.PreviousTaskFile + 8);
  EXPECT_EQ(current, (std::vector<std::uint8_t> {0x00, 0x03, 0x05, 0x07, 0x09, 0x40, 0x50, 0x00}));
  EXPECT_EQ(previous, (std::vector<std::uint8_t> {0x01, 0x02, 0x04, 0x06, 0x08, 0x00, 0x00, 0x00}));
}

// The expected status tells three outcomes apart. A value from the sense data means the registers
// were brought back, 50h without usable registers means the command was judged a success and given
// a good status, and ECh means the record was left as sent.
struct VerdictCase {
  const char* name;
  std::uint8_t scsiStatus;
  std::vector<std::uint8_t> sense;
  std::size_t senseLength;
  std::int32_t error;
  std::uint8_t status;  // the status byte afterwards; IDENTIFY was sent (ECh)
};

class SatVerdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(SatVerdict, JudgesTheAnswer) {
  CSataAtaIdentify identify;
  wire::AtaPassThroughDirect record = identify.Record();
  const VerdictCase& c = GetParam();
  // The judging call has to come before the status check, because it is what overwrites the
  // command byte in the record.
  EXPECT_EQ(sat::JudgeSatAnswer(Answer(c.scsiStatus, c.sense, c.senseLength), record), c.error);
  EXPECT_EQ(record.CurrentTaskFile[wire::kTfCommand], c.status);
}

// The status is the last byte of the 22-byte sense, at index 21, so replacing back() changes the
// verdict without touching any length.
std::vector<std::uint8_t> WithStatus(std::uint8_t status) {
  std::vector<std::uint8_t> sense = kRecoveredWithStatusReturn;
  sense.back() = status;
  return sense;
}

// The two formats keep the same facts in different places. Descriptor sense has the key in byte 1
// and the codes in bytes 2 and 3; fixed sense has the key in byte 2 and the codes in bytes 12 and
// 13, which count only if the additional length in byte 7 reaches them.
const std::vector<std::uint8_t> kIllegalRequestDescriptor {0x72, 0x05, 0x24, 0x00, 0, 0, 0, 0};
const std::vector<std::uint8_t> kIllegalRequestFixed {0x70, 0, 0x05, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x24, 0x00};
const std::vector<std::uint8_t> kRecoveredFixed {0x70, 0, 0x01, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x00, 0x1D};
// The status return after an information descriptor (code 00h, 10 bytes).
const std::vector<std::uint8_t> kStatusReturnSecond {
    0x72, 0x01, 0x00, 0x1D, 0x00, 0x00, 0x00, 0x1A,                          //
    0x00, 0x0A, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x09, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x50};

// ERR is bit 0 and DRQ bit 3 of the status, hence 51h and 58h as failures of a good 50h. The
// unusable status returns each break one length: 20 returned bytes stop before the status at index
// 21; an additional length of 6 ends the descriptor area at 14 while the descriptor runs to 22;
// and a descriptor length of 0Ah is below the required 0Ch. All three carry RECOVERED ERROR, so
// once the descriptor is ignored the command counts as a success, with 50h filled in, although the
// ignored bytes say 51h.
INSTANTIATE_TEST_SUITE_P(
    SatAnswer, SatVerdict,
    ::testing::Values(
        VerdictCase {"StatusReturnWithErrIsADeviceError", 2, WithStatus(0x51), 22, CMD_ERR_DEVICE, 0x51},
        VerdictCase {"StatusReturnWithDrqIsADeviceError", 2, WithStatus(0x58), 22, CMD_ERR_DEVICE, 0x58},
        VerdictCase {"StatusReturnAfterAnotherDescriptorIsFound", 2, kStatusReturnSecond, 34, CMD_OK, 0x50},
        VerdictCase {"IllegalRequestIsASenseError", 2, kIllegalRequestDescriptor, 8, CMD_ERR_SENSE, 0xEC},
        VerdictCase {"IllegalRequestInFixedFormatIsASenseError", 2, kIllegalRequestFixed, 14, CMD_ERR_SENSE, 0xEC},
        VerdictCase {"AKeyBehindGoodStatusIsNotJudged", 0, kIllegalRequestDescriptor, 8, CMD_OK, 0x50},
        // No status return: the status byte still holds ECh (DRQ set) and must not be judged.
        VerdictCase {"GoodStatusWithoutSenseIsSuccess", 0, {}, 0, CMD_OK, 0x50},
        VerdictCase {"RecoveredErrorInFixedFormatIsSuccess", 2, kRecoveredFixed, 14, CMD_OK, 0x50},
        // Fixed format carries ERROR, STATUS, DEVICE and COUNT in its INFORMATION field.
        VerdictCase {"AStatusWithErrInFixedFormatIsADeviceError",
                     2,
                     {0x70, 0, 0x01, 0x04, 0x51, 0x40, 0x00, 0x0A, 0, 0, 0, 0, 0x00, 0x1D},
                     14,
                     CMD_ERR_DEVICE,
                     0x51},
        VerdictCase {"CheckConditionWithoutSenseIsADeviceError", 2, {}, 0, CMD_ERR_DEVICE, 0xEC},
        VerdictCase {"BusyIsADeviceError", 0x08, {}, 0, CMD_ERR_DEVICE, 0xEC},
        VerdictCase {"AStatusReturnCutShortByTheSenseLengthIsNotUsed", 2, WithStatus(0x51), 20, CMD_OK, 0x50},
        VerdictCase {"AStatusReturnLongerThanTheDescriptorAreaIsNotUsed",
                     2,
                     {0x72, 0x01, 0x00, 0x1D, 0, 0, 0, 0x06, 0x09, 0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x51},
                     22,
                     CMD_OK,
                     0x50},
        // A status return that claims fewer than its 12 bytes is not read past its end.
        VerdictCase {"AStatusReturnShorterThanItsSizeIsNotUsed",
                     2,
                     {0x72, 0x01, 0x00, 0x1D, 0, 0, 0, 0x0E, 0x09, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x51},
                     22,
                     CMD_OK,
                     0x50},
        VerdictCase {"EqualIsNoFailure", 2, {0x72, 0x0C, 0x00, 0x00, 0, 0, 0, 0}, 8, CMD_OK, 0x50},
        VerdictCase {"DeferredDescriptorSenseCarriesTheStatusReturn", 2,
                     [] {
                       std::vector<std::uint8_t> deferred = WithStatus(0x51);
                       // 73h differs from 72h only in marking the sense as deferred. The layout is
                       // the same, so the status return has to be found and its ERR bit still
                       // decides.
                       deferred[0] = 0x73;
                       return deferred;
                     }(),
                     22, CMD_ERR_DEVICE, 0x51}),
    [](const auto& info) { return std::string(info.param.name); });

// Only GOOD and CHECK CONDITION carry the drive's answer. With any other status the sense
// that came along (here a status return of a command that ended well) is not taken: the
// command fails and its task file keeps the command that was sent.
INSTANTIATE_TEST_SUITE_P(
    ScsiStatusFirst, SatVerdict,
    ::testing::Values(
        VerdictCase {"BusyIsADeviceError", wire::kScsiStatusBusy, kRecoveredWithStatusReturn, 22, CMD_ERR_DEVICE, 0xEC},
        VerdictCase {"ReservationConflictIsADeviceError", wire::kScsiStatusReservationConflict,
                     kRecoveredWithStatusReturn, 22, CMD_ERR_DEVICE, 0xEC},
        VerdictCase {"TaskSetFullIsADeviceError", wire::kScsiStatusTaskSetFull, kRecoveredWithStatusReturn, 22,
                     CMD_ERR_DEVICE, 0xEC},
        VerdictCase {"TaskAbortedIsADeviceError", wire::kScsiStatusTaskAborted, kRecoveredWithStatusReturn, 22,
                     CMD_ERR_DEVICE, 0xEC},
        VerdictCase {"GoodCarriesTheStatusReturn", wire::kScsiStatusGood, kRecoveredWithStatusReturn, 22, CMD_OK, 0x50},
        VerdictCase {"CheckConditionCarriesTheStatusReturn", wire::kScsiStatusCheckCondition,
                     kRecoveredWithStatusReturn, 22, CMD_OK, 0x50}),
    [](const auto& info) { return std::string(info.param.name); });

// A segment the target turned away with TASK ABORTED is not taken, although the sense that
// came with it shows a status return without ERR.
TEST(SatAnswer, ADownloadMicrocodeSegmentAbortedAsATaskIsNotTaken) {
  TestLogFile log;
  ScriptedStorageStack stack;
  // Declared after the stack it points into, so it is destroyed first and the stack outlives its
  // installation.
  platform::ScopedServices installed {stack.Services()};
  constexpr platform::Handle kHandle = 7;
  stack.ExpectOpen(L"\\\\.\\PhysicalDrive3", platform::Access::ReadWrite, false, kHandle);
  // Offsets 2, 7 and 60 are the SCSI status, the returned sense length and the sense area. The I/O
  // control itself succeeds, so only the SCSI status can make this command fail.
  stack.ExpectIoctl(kHandle, platform::ioctl::kScsiPassThroughDirect)
      .WithSizes(128, 128)
      .Writes(2, {wire::kScsiStatusTaskAborted})
      .Writes(7, {static_cast<std::uint8_t>(kRecoveredWithStatusReturn.size())})
      .Writes(60, kRecoveredWithStatusReturn)
      .Succeeds(128);
  stack.ExpectClose(kHandle);

  const auto segment = SevenCommands()[5].build();
  // The command is picked by position, so this stops the test with a clear message if the table is
  // reordered.
  ASSERT_EQ(SevenCommands()[5].name, "DownloadMicrocodeSegment");
  segment->SetPhysicalDriveNo(3);
  segment->SetTransport(TRANSPORT_SCSI_SAT);
  EXPECT_EQ(segment->Execute(), 0);
  EXPECT_EQ(segment->GetErrorCode(), CMD_ERR_DEVICE);
  // GetLastError is 0 because the system call worked; error 5 comes from judging the answer.
  EXPECT_EQ(log.Messages(), (std::vector<std::string> {"CMD(0092) FAIL!! : ErrorCode(5),GetLastError(0)"}));
}

// F0h has the top bit set, which is not part of the response code, so 70h is expected. An
// additional length of 0Ah covers bytes 8 to 17 and so includes the codes at 12 and 13.
TEST(SatSense, FixedFormatReadsKeyAndCodesWithinItsAdditionalLength) {
  const std::vector<std::uint8_t> full {0xF0, 0, 0x03, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x11, 0x04};
  const sat::SenseData read = sat::ParseSense(full, full.size());
  EXPECT_TRUE(read.valid);
  EXPECT_EQ(read.responseCode, 0x70);
  EXPECT_EQ(read.senseKey, 0x03);
  EXPECT_EQ(read.additionalSenseCode, 0x11);
  EXPECT_EQ(read.qualifier, 0x04);

  std::vector<std::uint8_t> short7 = full;
  // A length of 4 covers bytes 8 to 11 only. The codes must read as 0 even though 11h and 04h are
  // still in the vector; the key in byte 2 lies before the length byte and is unaffected.
  short7[7] = 4;  // the additional length ends before byte 12
  const sat::SenseData cut = sat::ParseSense(short7, short7.size());
  EXPECT_EQ(cut.senseKey, 0x03);
  EXPECT_EQ(cut.additionalSenseCode, 0);
  EXPECT_EQ(cut.qualifier, 0);
}

// The vector has just 4 bytes, so there is no additional length at byte 7 to read, and the fields
// must be taken without it. With a length of 2 the key in byte 1 is still covered but the code in
// byte 2 is not.
TEST(SatSense, DescriptorFormatReadsOnlyWhatTheLengthCovers) {
  const std::vector<std::uint8_t> sense {0x72, 0x0B, 0x47, 0x03};
  const sat::SenseData full = sat::ParseSense(sense, 4);
  EXPECT_EQ(full.senseKey, 0x0B);
  EXPECT_EQ(full.additionalSenseCode, 0x47);
  EXPECT_EQ(full.qualifier, 0x03);
  const sat::SenseData two = sat::ParseSense(sense, 2);
  EXPECT_EQ(two.senseKey, 0x0B);
  EXPECT_EQ(two.additionalSenseCode, 0);
}

// Covers two ways to have no sense: a response code of 0 in front of plausible bytes, and
// well-formed bytes with a returned length of 0.
TEST(SatSense, SenseWithoutTheResponseCodeBitsIsNotValid) {
  const std::vector<std::uint8_t> sense {0x00, 0x05, 0x24};
  EXPECT_FALSE(sat::ParseSense(sense, 3).valid);
  EXPECT_FALSE(sat::ParseSense(kIllegalRequestDescriptor, 0).valid);
}

// The area is its own heap block so that the sanitizer catches any read past it.
TEST(SatSense, HostileLengthsNeverReadPastTheSenseArea) {
  struct Case {
    std::uint8_t firstDescriptorLength;
    std::size_t returned;
  };
  // The next descriptor starts at 8 + 2 + first length. With 52 that is 62, where a status return
  // header fits but its body does not. With 53 it is 63, leaving a type byte without a length
  // byte. With FFh it lies far outside the area. With 10 it is 20, and the zero bytes there read
  // as empty 2-byte descriptors that lead the walk to 62 again.
  for (const Case& c : {Case {52, 255}, Case {53, 255}, Case {0xFF, 64}, Case {10, 200}}) {
    std::vector<std::uint8_t> area(64, 0);
    area[0] = 0x72;
    area[1] = 0x01;
    // Claims 255 bytes after the header, far more than the 56 that exist, so this length cannot
    // serve as the limit.
    area[7] = 0xFF;
    area[8] = 0x00;
    area[9] = c.firstDescriptorLength;
    area[62] = 0x09;
    area[63] = 0x0C;
    const sat::SenseData read = sat::ParseSense(area, c.returned);
    EXPECT_TRUE(read.valid);
    EXPECT_FALSE(read.registers.has_value()) << "first length " << int {c.firstDescriptorLength};
  }
}

// A length of FFh is more than the 64 bytes of the area, yet the answer must still be used: the
// count 03 arriving in the record shows that the length was shortened and the sense not thrown
// away.
TEST(SatSense, AReturnedLengthAboveTheAreaIsCutToTheArea) {
  CSataAtaIdentify identify;
  wire::AtaPassThroughDirect record = identify.Record();
  auto answer = Answer(wire::kScsiStatusCheckCondition, kRecoveredWithStatusReturn, 0xFF);
  EXPECT_EQ(sat::JudgeSatAnswer(answer, record), CMD_OK);
  EXPECT_EQ(record.CurrentTaskFile[wire::kTfCount], 0x03);
}

}  // namespace
}  // namespace flox::testing
