// ATA pass-through records as the SG_IO requests the kernel receives, and the kernel's
// answers as the registers the command layer reads back.
#include <cerrno>
#include <cstring>

#include "platform/linux/SgIo.h"

#include "platform/linux/StackOnWorkstation.h"
#include "platform/wire/Ata.h"

namespace flox::platform::linux_ {
namespace {

using testing::AtaRecord;
using testing::AtaRegistersIn;
using testing::ExpectedSgIo;
using testing::SgIoAnswer;
using testing::StackOnWorkstation;
using Bytes = std::vector<std::uint8_t>;

// Milliseconds expected in a request whose record came from AtaRecord unchanged. The timeout test
// sets TimeOutValue itself and so expects another number.
constexpr std::uint32_t kTenSeconds = 10'000;
// Sense bytes each expected request makes room for. The longest sense used here, an ATA Status
// Return in descriptor form, takes 22 of them: 8 of header and 14 of descriptor.
constexpr std::uint8_t kAtaSense = 32;

// One row of the request table. The registers are given in the order flags, command, features,
// count, LBA low, LBA mid, LBA high, and those left out are zero; length is in bytes and has to
// agree with the block count.
struct CommandClass {
  const char* name;
  AtaRegistersIn registers;
  std::uint32_t length;
  int direction;
  // The ATA PASS-THROUGH (16) block. Byte 1 holds the protocol shifted left by one, with EXTEND in
  // bit 0; byte 2 holds CK_COND, the direction and how the length is counted. Features, count and
  // LBA low, mid and high are at bytes 4, 6, 8, 10 and 12, the device register at 13 and the
  // command at 14.
  Bytes cdb;
};

// Byte 1 shows the protocol chosen: 0x08 is PIO data-in (4 shifted left), 0x0A PIO data-out (5),
// 0x06 non-data (3), 0x14 and 0x16 UDMA in and out (10 and 11). The DMA flag 0x10 alone does not
// choose DMA: IDENTIFY DEVICE with flags 0x12 goes as PIO, while command 0xFF with the same flags
// goes as UDMA. In the microcode row, offset 384 is 0x180, so LBA mid is 0x80 and LBA high 0x01,
// and 128 blocks of 512 bytes make the 65536 of the length.
const CommandClass kCommandClasses[] = {
    {"IDENTIFY DEVICE",
     {0x12, 0xEC, 0, 1},
     512,
     SG_DXFER_FROM_DEV,
     {0x85, 0x08, 0x0E, 0, 0x00, 0, 0x01, 0, 0x00, 0, 0x00, 0, 0x00, 0x40, 0xEC, 0}},
    {"SMART READ DATA",
     {0x12, 0xB0, 0xD0, 1, 0, 0x4F, 0xC2},
     512,
     SG_DXFER_FROM_DEV,
     {0x85, 0x08, 0x0E, 0, 0xD0, 0, 0x01, 0, 0x00, 0, 0x4F, 0, 0xC2, 0x40, 0xB0, 0}},
    {"SMART READ THRESHOLDS",
     {0x12, 0xB0, 0xD1, 1, 0, 0x4F, 0xC2},
     512,
     SG_DXFER_FROM_DEV,
     {0x85, 0x08, 0x0E, 0, 0xD1, 0, 0x01, 0, 0x00, 0, 0x4F, 0, 0xC2, 0x40, 0xB0, 0}},
    // 48-bit commands set EXTEND
    {"READ LOG EXT of log 0x9A",
     {0x1A, 0x2F, 0, 1, 0x9A},
     512,
     SG_DXFER_FROM_DEV,
     {0x85, 0x09, 0x0E, 0, 0x00, 0, 0x01, 0, 0x9A, 0, 0x00, 0, 0x00, 0x40, 0x2F, 0}},
    {"WRITE LOG EXT of log 0x9A",
     {0x1C, 0x3F, 0, 1, 0x9A},
     512,
     SG_DXFER_TO_DEV,
     {0x85, 0x0B, 0x06, 0, 0x00, 0, 0x01, 0, 0x9A, 0, 0x00, 0, 0x00, 0x40, 0x3F, 0}},
    // 128 blocks at block offset 384
    {"DOWNLOAD MICROCODE segment",
     {0x14, 0x92, 0x03, 0x80, 0, 0x80, 0x01},
     65536,
     SG_DXFER_TO_DEV,
     {0x85, 0x0A, 0x06, 0, 0x03, 0, 0x80, 0, 0x00, 0, 0x80, 0, 0x01, 0x40, 0x92, 0}},
    // non-data: the registers are the answer, so CK_COND asks for them
    {"STANDBY IMMEDIATE",
     {0x20, 0xE0},
     0,
     SG_DXFER_NONE,
     {0x85, 0x06, 0x28, 0, 0x00, 0, 0x00, 0, 0x00, 0, 0x00, 0, 0x00, 0x40, 0xE0, 0}},
    // the vendor-unique exchange runs as DMA
    {"vendor-unique parameter page",
     {0x14, 0xFF, 0, 1},
     512,
     SG_DXFER_TO_DEV,
     {0x85, 0x16, 0x06, 0, 0x00, 0, 0x01, 0, 0x00, 0, 0x00, 0, 0x00, 0x40, 0xFF, 0}},
    {"vendor-unique execute",
     {0x10, 0xFF, 0x01},
     0,
     SG_DXFER_NONE,
     {0x85, 0x06, 0x28, 0, 0x01, 0, 0x00, 0, 0x00, 0, 0x00, 0, 0x00, 0x40, 0xFF, 0}},
    {"vendor-unique result page",
     {0x12, 0xFF, 0x01, 1},
     512,
     SG_DXFER_FROM_DEV,
     {0x85, 0x14, 0x0E, 0, 0x01, 0, 0x01, 0, 0x00, 0, 0x00, 0, 0x00, 0x40, 0xFF, 0}},
};

using AtaRequests = StackOnWorkstation;

// Runs the table one row at a time, each with a drive opened and closed for it, so that a row
// leaves nothing behind for the next.
TEST_F(AtaRequests, EachCommandClassTravelsAsAnAtaPassThrough16Block) {
  for (const CommandClass& c : kCommandClasses) {
    SCOPED_TRACE(c.name);
    Bytes buffer(c.length, 0xA5);
    wire::AtaPassThroughDirect record = AtaRecord(c.registers, buffer);
    const Handle handle = OpenDrive(1, "/dev/sda");
    // The address expected is that of the test's own buffer, so data must move straight to or from
    // the caller's memory, not through a copy. A command without data must pass a null pointer;
    // that is spelled out because data() of an empty vector need not be null.
    calls_.ExpectSgIo(
        kFd, {c.direction, c.cdb, c.length, buffer.empty() ? nullptr : buffer.data(), kTenSeconds, kAtaSense}, {});
    calls_.ExpectClose(kFd);
    const IoResult result = SendAta(handle, record);
    stack_.Close(handle);

    EXPECT_TRUE(result.ok);
    // The count returned is the size of the record, which is the output of the control code. The
    // data travels through the pointer inside the record and is not counted, even for a 512-byte
    // page.
    EXPECT_EQ(result.bytesReturned, sizeof(record));
  }
}

// TimeOutValue is in seconds and SG_IO takes milliseconds, so 60 must arrive as 60'000. The value
// differs from the usual ten seconds, so a fixed timeout would not pass.
TEST_F(AtaRequests, TheTimeoutIsTheRecordsTimeoutInMilliseconds) {
  Bytes buffer(512);
  wire::AtaPassThroughDirect record = AtaRecord({0x14, 0x92, 0x03, 1}, buffer);
  record.TimeOutValue = 60;
  const Handle handle = OpenDrive(1, "/dev/sda");
  calls_.ExpectSgIo(kFd,
                    {SG_DXFER_TO_DEV,
                     {0x85, 0x0A, 0x06, 0, 0x03, 0, 0x01, 0, 0, 0, 0, 0, 0, 0x40, 0x92, 0},
                     512,
                     buffer.data(),
                     60'000,
                     kAtaSense},
                    {});
  EXPECT_TRUE(SendAta(handle, record).ok);
  calls_.ExpectClose(kFd);
  stack_.Close(handle);
}

// The 64 KiB segment shows that the same drive and command work below the limit, so the refusal of
// the 256 KiB record can be put down to its size.
TEST_F(AtaRequests, ATransferAboveTheDisksLimitIsRefusedBeforeAnythingIsSent) {
  // The USB disk (drive 6) takes at most 128 KiB per request.
  Bytes segment(64 * 1024);
  Bytes tooLarge(256 * 1024);
  wire::AtaPassThroughDirect fits = AtaRecord({0x14, 0x92, 0x03, 0x80}, segment);
  wire::AtaPassThroughDirect refused = AtaRecord({0x14, 0x92, 0x03, 0x00}, tooLarge);
  const Handle handle = OpenDrive(6, "/dev/sdc");
  calls_.ExpectSgIo(kFd,
                    {SG_DXFER_TO_DEV,
                     {0x85, 0x0A, 0x06, 0, 0x03, 0, 0x80, 0, 0, 0, 0, 0, 0, 0x40, 0x92, 0},
                     65536,
                     segment.data(),
                     kTenSeconds,
                     kAtaSense},
                    {});
  EXPECT_TRUE(SendAta(handle, fits).ok);

  // No SG_IO is scripted for this record: the refusal has to come from comparing its length with
  // the disk's limit, not from an error of the kernel.
  const IoResult result = SendAta(handle, refused);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.lastError, win32::kInvalidParameter);
  calls_.ExpectClose(kFd);
  stack_.Close(handle);
}

// Two IDENTIFY DEVICE records, one with a Length the stack does not accept, the other announcing
// 512 bytes with no memory to put them in. Both must fail as invalid parameters with no request
// scripted, and the handle must still close normally afterwards.
TEST_F(AtaRequests, ARecordThatDoesNotHoldTogetherIsRefused) {
  Bytes none;
  wire::AtaPassThroughDirect wrongLength = AtaRecord({0x12, 0xEC, 0, 1}, none);
  wrongLength.Length = 40;
  wire::AtaPassThroughDirect dataWithoutBuffer = AtaRecord({0x12, 0xEC, 0, 1}, none);
  dataWithoutBuffer.DataTransferLength = 512;
  const Handle handle = OpenDrive(1, "/dev/sda");
  for (wire::AtaPassThroughDirect* record : {&wrongLength, &dataWithoutBuffer}) {
    const IoResult result = SendAta(handle, *record);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.lastError, win32::kInvalidParameter);
  }
  calls_.ExpectClose(kFd);
  stack_.Close(handle);
}

// Sense data as the kernel writes it.
Bytes DescriptorSense(std::uint8_t key, std::uint8_t error, std::uint8_t status) {
  // Response code 0x72 with 14 more bytes: descriptor 0x09 of length 0x0C. The error register is
  // at byte 11 and the status at byte 21; between them count, LBA low, mid and high have their low
  // halves at bytes 13, 15, 17 and 19, here 0x12, 0x34, 0x56 and 0x78, and the device register is
  // at byte 20.
  return {0x72,  key,  0x00, 0x1D, 0,    0,    0,    0x0E, 0x09, 0x0C, 0x00,
          error, 0x00, 0x12, 0x00, 0x34, 0x00, 0x56, 0x00, 0x78, 0x40, status};
}
// Fixed format 0x70 with error, status, device and count in the information field, bytes 3 to 6,
// and the LBA at bytes 9 to 11.
Bytes FixedSenseAt3(std::uint8_t key, std::uint8_t error, std::uint8_t status) {
  return {0x70, 0, key, error, status, 0x40, 0x00, 0x0A, 0x00, 0x34, 0x56, 0x78, 0x00, 0x00, 0, 0, 0, 0};
}
// The same format with bytes 3 to 6 left zero and error, status, device and count at bytes 8 to 11
// instead. A reader that looked at bytes 3 to 6 alone would find a status of zero here.
Bytes FixedSenseAt8(std::uint8_t key, std::uint8_t error, std::uint8_t status) {
  return {0x70, 0, key, 0, 0, 0, 0, 0x0A, error, status, 0x40, 0x00, 0x00, 0x00, 0, 0, 0, 0};
}
// Both places for registers are zero, so the sense key and the additional sense code at byte 12
// are all there is to judge by.
Bytes FixedSenseWithoutRegisters(std::uint8_t key, std::uint8_t asc) {
  return {0x70, 0, key, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, asc, 0x00, 0, 0, 0, 0};
}

// SCSI status bytes down to kTaskAborted, then sense keys down to kAborted. The two names are
// easily mixed up: kTaskAborted is a status in place of CHECK CONDITION, kAborted is the key
// ABORTED COMMAND inside sense data.
constexpr std::uint8_t kGood = 0x00;
constexpr std::uint8_t kCheckCondition = 0x02;
constexpr std::uint8_t kBusy = 0x08;
constexpr std::uint8_t kReservationConflict = 0x18;
constexpr std::uint8_t kTaskSetFull = 0x28;
constexpr std::uint8_t kTaskAborted = 0x40;
constexpr std::uint8_t kRecovered = 0x01;
constexpr std::uint8_t kMediumError = 0x03;
constexpr std::uint8_t kIllegalRequest = 0x05;
constexpr std::uint8_t kAborted = 0x0B;
// Driver status with which the kernel says that sense data came with the answer.
constexpr std::uint16_t kDriverSense = 0x08;

// RECOVERED ERROR with an ATA Status Return of a command that ended well (status 50h).
const Bytes kSuccessSense {0x72, 0x01, 0x00, 0x1D, 0x00, 0x00, 0x00, 0x0E, 0x09, 0x0C, 0x00,
                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x50};

// One answer of the kernel and what the caller must see of it. The constructor lets rows of
// failing calls leave out status and error, which the test does not read for them.
struct AnswerCase {
  AnswerCase(const char* name, AtaRegistersIn command, std::uint32_t length, SgIoAnswer answer, bool ok,
             std::uint32_t lastError, std::uint8_t status = 0, std::uint8_t error = 0)
      : name(name),
        command(command),
        length(length),
        answer(std::move(answer)),
        ok(ok),
        lastError(lastError),
        status(status),
        error(error) {}

  const char* name;
  AtaRegistersIn command;
  std::uint32_t length;
  // In order: result of the ioctl (a negative errno on failure), SCSI status, host status, driver
  // status, residual, sense bytes.
  SgIoAnswer answer;
  bool ok;
  std::uint32_t lastError;  // when not ok
  std::uint8_t status;      // when ok
  std::uint8_t error;       // when ok
};

// Registers of the commands being answered. Their flags also give the direction: 0x02 is data-in,
// 0x04 data-out, and kStandby has neither.
const AtaRegistersIn kIdentify {0x12, 0xEC, 0, 1};
const AtaRegistersIn kStandby {0x20, 0xE0};
const AtaRegistersIn kWriteLog {0x1C, 0x3F, 0, 1, 0x9A};
const AtaRegistersIn kReadLog {0x1A, 0x2F, 0, 1, 0x9A};
const AtaRegistersIn kSmartRead {0x12, 0xB0, 0xD0, 1, 0, 0x4F, 0xC2};
const AtaRegistersIn kVendorPage {0x14, 0xFF, 0, 1};

// What decides a row with CHECK CONDITION is bit 0 of the status register, ERR. Status 0x51 has it
// set: the drive itself has answered, so the call succeeds and hands back 0x51 with error 0x04.
// Status 0x58 under ABORTED COMMAND or MEDIUM ERROR has it clear: the registers do not explain the
// failure, so the call fails. With RECOVERED ERROR, 0x50 is plain success. GOOD brings no
// registers, so 0x50 and 0x00 are filled in for it.
const AnswerCase kAnswers[] = {
    {"a data-in command with GOOD status completed without error", kIdentify, 512, {0, kGood}, true, 0, 0x50, 0x00},
    {"the registers of a descriptor ATA Status Return come back",
     kStandby,
     0,
     {0, kCheckCondition, 0, kDriverSense, 0, DescriptorSense(kRecovered, 0x00, 0x50)},
     true,
     0,
     0x50,
     0x00},
    {"fixed sense with the registers at bytes 3-6",
     kWriteLog,
     512,
     {0, kCheckCondition, 0, kDriverSense, 0, FixedSenseAt3(kAborted, 0x04, 0x51)},
     true,
     0,
     0x51,
     0x04},
    {"fixed sense with the registers at bytes 8-11",
     kWriteLog,
     512,
     {0, kCheckCondition, 0, kDriverSense, 0, FixedSenseAt8(kAborted, 0x04, 0x51)},
     true,
     0,
     0x51,
     0x04},
    {"a command the drive does not know reads as ABRT with ERR",
     kVendorPage,
     512,
     {0, kCheckCondition, 0, kDriverSense, 0, FixedSenseAt8(kAborted, 0x04, 0x41)},
     true,
     0,
     0x41,
     0x04},
    {"a data-in command the drive failed keeps its ERR",
     kIdentify,
     512,
     {0, kCheckCondition, 0, kDriverSense, 0, DescriptorSense(kAborted, 0x04, 0x51)},
     true,
     0,
     0x51,
     0x04},
    // Data-in commands the kernel failed although every byte was counted as moved
    // (residual 0) and the registers show DRQ without ERR: the page may be blank, so the
    // call fails instead of passing as a page of zeros.
    {"a PPID read refused as ABORTED COMMAND with DRQ but no ERR",
     kReadLog,
     512,
     {0, kCheckCondition, 0, kDriverSense, 0, DescriptorSense(kAborted, 0x00, 0x58)},
     false,
     win32::kIoDevice},
    {"a PPID read failed as MEDIUM ERROR with DRQ but no ERR",
     kReadLog,
     512,
     {0, kCheckCondition, 0, kDriverSense, 0, FixedSenseAt3(kMediumError, 0x00, 0x58)},
     false,
     win32::kIoDevice},
    {"a SMART read failed as MEDIUM ERROR on an older kernel",
     kSmartRead,
     512,
     {0, kCheckCondition, 0, kDriverSense, 0, FixedSenseAt8(kMediumError, 0x00, 0x58)},
     false,
     win32::kIoDevice},
    {"a SMART read failed as ABORTED COMMAND without registers",
     kSmartRead,
     512,
     {0, kCheckCondition, 0, kDriverSense, 0, FixedSenseWithoutRegisters(kAborted, 0x00)},
     false,
     win32::kIoDevice},
    {"a data-out command failed on the way although the drive shows no error",
     kWriteLog,
     512,
     {0, kCheckCondition, 0, kDriverSense, 0, FixedSenseAt8(kAborted, 0x00, 0x50)},
     false,
     win32::kIoDevice},
    {"a bridge that does not take ATA PASS-THROUGH",
     kIdentify,
     512,
     {0, kCheckCondition, 0, kDriverSense, 0, FixedSenseWithoutRegisters(kIllegalRequest, 0x20)},
     false,
     win32::kInvalidFunction},
    // Only GOOD and CHECK CONDITION carry the drive's answer; sense that comes with another
    // status, even an ATA Status Return showing success, is not taken.
    {"a busy target", kReadLog, 512, {0, kBusy, 0, kDriverSense, 0, kSuccessSense}, false, win32::kNotReady},
    {"a reservation conflict",
     kReadLog,
     512,
     {0, kReservationConflict, 0, kDriverSense, 0, kSuccessSense},
     false,
     win32::kIoDevice},
    {"a full task set", kStandby, 0, {0, kTaskSetFull, 0, kDriverSense, 0, kSuccessSense}, false, win32::kIoDevice},
    {"an aborted task", kWriteLog, 512, {0, kTaskAborted, 0, kDriverSense, 0, kSuccessSense}, false, win32::kIoDevice},
    {"CHECK CONDITION without sense", kIdentify, 512, {0, kCheckCondition}, false, win32::kIoDevice},
    {"the ioctl failed with EIO", kIdentify, 512, {-EIO}, false, win32::kIoDevice},
    {"pass-through needs rights the process lacks", kIdentify, 512, {-EPERM}, false, win32::kAccessDenied},
    {"the host adapter lost the device", kIdentify, 512, {0, kGood, 0x01}, false, win32::kIoDevice},
};

using AtaAnswers = StackOnWorkstation;

// Sends each command through the whole stack with a scripted answer, then compares either the
// registers or the error, depending on how the row should end.
TEST_F(AtaAnswers, TheKernelsAnswerBecomesTheRegistersOrTheErrorOfAFailedCall) {
  for (const AnswerCase& c : kAnswers) {
    SCOPED_TRACE(c.name);
    Bytes buffer(c.length);
    wire::AtaPassThroughDirect record = AtaRecord(c.command, buffer);
    // Copy taken before the call, since SendAta may write registers into the record; failing rows
    // are compared with it.
    const wire::AtaPassThroughDirect sent = record;
    const Handle handle = OpenDrive(1, "/dev/sda");
    ExpectedSgIo expected {c.length == 0                               ? SG_DXFER_NONE
                           : (c.command.flags & wire::kAtaFlagsDataIn) ? SG_DXFER_FROM_DEV
                                                                       : SG_DXFER_TO_DEV};
    {  // only the answer matters here; the requests are checked above
      // The expected request is built from the same record with the stack's own builder, so it
      // holds the same buffer address and the table needs no command blocks. A result of 0 means
      // the record was accepted.
      SgRequest request;
      ASSERT_EQ(BuildAtaRequest(record, 0, request), 0u);
      expected.cdb.assign(request.cdb.begin(), request.cdb.end());
      expected.length = request.header.dxfer_len;
      expected.buffer = request.header.dxferp;
      expected.timeoutMs = request.header.timeout;
      expected.senseBytes = request.header.mx_sb_len;
    }
    calls_.ExpectSgIo(kFd, expected, c.answer);
    calls_.ExpectClose(kFd);
    const IoResult result = SendAta(handle, record);
    stack_.Close(handle);

    // Which comparisons follow depends on this, so a mismatch ends the test here and the remaining
    // rows do not run.
    ASSERT_EQ(result.ok, c.ok);
    if (!c.ok) {
      EXPECT_EQ(result.lastError, c.lastError);
      EXPECT_EQ(0, std::memcmp(&record, &sent, sizeof(record))) << "a failed call leaves the record";
      continue;
    }
    // On return the command slot holds the status and the features slot the error, as the ATA
    // registers share those places between writing and reading.
    EXPECT_EQ(record.CurrentTaskFile[wire::kTfCommand], c.status);
    EXPECT_EQ(record.CurrentTaskFile[wire::kTfFeatures], c.error);
  }
}

// The kernel gave up after the record's own timeout. The request layer waits for a
// pending request and reads the time-out from the wait, so that is how the call answers
// when it may: the wait reports the time-out at once, the cancel ends the request.
TEST_F(AtaAnswers, ARequestTheKernelTimedOutIsPendingAndItsWaitTimesOut) {
  // A time-out can show in three places: the host status, the driver status or the errno of the
  // ioctl. All must look alike to the caller.
  const struct {
    const char* name;
    SgIoAnswer answer;
  } cases[] = {{"the host adapter timed out (DID_TIME_OUT)", {0, kGood, 0x03}},
               {"the driver timed out (DRIVER_TIMEOUT)", {0, kGood, 0, 0x06}},
               {"the ioctl timed out (ETIMEDOUT)", {-ETIMEDOUT}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes buffer(512);
    wire::AtaPassThroughDirect record = AtaRecord(kReadLog, buffer);
    const wire::AtaPassThroughDirect sent = record;
    const ExpectedSgIo readLog {SG_DXFER_FROM_DEV,
                                {0x85, 0x09, 0x0E, 0, 0, 0, 1, 0, 0x9A, 0, 0, 0, 0, 0x40, 0x2F, 0},
                                512,
                                buffer.data(),
                                kTenSeconds,
                                kAtaSense};
    const Handle handle = OpenDrive(1, "/dev/sda");
    // Scripted twice because the request is sent twice: first with an overlapped record, then
    // without one.
    calls_.ExpectSgIo(kFd, readLog, c.answer);
    calls_.ExpectSgIo(kFd, readLog, c.answer);

    Overlapped overlapped;
    const IoResult pending = stack_.DeviceIoControl(handle, ioctl::kAtaPassThroughDirect, &record, sizeof(record),
                                                    &record, sizeof(record), &overlapped);
    EXPECT_FALSE(pending.ok);
    EXPECT_EQ(pending.lastError, win32::kIoPending);
    EXPECT_TRUE(overlapped.pending);
    // Starts at 1 so that the 0 expected after the wait proves that Wait wrote it.
    std::uint32_t bytes = 1;
    std::uint32_t error = 0;
    EXPECT_EQ(stack_.Wait(handle, overlapped, 10'000, bytes, error), WaitResult::TimedOut);
    EXPECT_EQ(bytes, 0u);
    // The time-out alone does not end the request: it stays pending until it is cancelled, and a
    // wait after that fails instead of timing out again.
    stack_.CancelAndWait(handle, overlapped);
    EXPECT_FALSE(overlapped.pending);
    EXPECT_EQ(stack_.Wait(handle, overlapped, 10'000, bytes, error), WaitResult::Failed) << "nothing left to wait for";
    EXPECT_EQ(0, std::memcmp(&record, &sent, sizeof(record))) << "a timed-out call leaves the record";

    // Without an overlapped record the call itself fails with the time-out.
    const IoResult synchronous = stack_.DeviceIoControl(handle, ioctl::kAtaPassThroughDirect, &record, sizeof(record),
                                                        &record, sizeof(record), nullptr);
    EXPECT_FALSE(synchronous.ok);
    EXPECT_EQ(synchronous.lastError, win32::kSemTimeout);
    calls_.ExpectClose(kFd);
    stack_.Close(handle);
  }
}

// Gives every register byte a value of its own, so that a swapped half or a shifted index would
// show.
TEST_F(AtaAnswers, EveryRegisterOfTheStatusReturnDescriptorComesBack) {
  Bytes none;
  wire::AtaPassThroughDirect record = AtaRecord({0x28, 0xE0}, none);  // 48-bit non-data
  const Handle handle = OpenDrive(1, "/dev/sda");
  // Byte 10 is 0x01, EXTEND, so the high halves count. They come before the low ones: count 0x11
  // 0x22, LBA low 0x33 0x44, mid 0x55 0x66, high 0x77 0x88, then device 0xE0 and status 0x50.
  const Bytes sense {0x72, kRecovered, 0x00, 0x1D, 0,    0,    0,    0x0E, 0x09, 0x0C, 0x01,
                     0x00, 0x11,       0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0xE0, 0x50};
  calls_.ExpectSgIo(kFd,
                    {SG_DXFER_NONE,
                     {0x85, 0x07, 0x28, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0xE0, 0},
                     0,
                     nullptr,
                     kTenSeconds,
                     kAtaSense},
                    {0, kCheckCondition, 0, kDriverSense, 0, sense});
  ASSERT_TRUE(SendAta(handle, record).ok);
  calls_.ExpectClose(kFd);
  stack_.Close(handle);

  // The low halves go to the current registers with error, device and status around them, the high
  // halves to the previous ones. Slot 0 of the previous registers is skipped because the
  // descriptor has one error byte and no high half for it.
  const Bytes current(record.CurrentTaskFile, record.CurrentTaskFile + 7);
  const Bytes previous(record.PreviousTaskFile + 1, record.PreviousTaskFile + 5);
  EXPECT_EQ(current, (Bytes {0x00, 0x22, 0x44, 0x66, 0x88, 0xE0, 0x50}));
  EXPECT_EQ(previous, (Bytes {0x11, 0x33, 0x55, 0x77}));
}

}  // namespace
}  // namespace flox::platform::linux_
