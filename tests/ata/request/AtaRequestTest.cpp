// The ATA routes of the request layer: IDENTIFY DEVICE through ATA pass-through, SAT and
// CSMI, with the overlapped wait and its timeout.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ata/IoctlWin32.h"
#include "platform/wire/Ata.h"
#include "support/ScriptedStorageStack.h"

namespace flox {
namespace {

using platform::Access;
using platform::WaitResult;
using testing::ScriptedStorageStack;
using Bytes = std::vector<std::uint8_t>;
namespace ioctl = platform::ioctl;
namespace win32 = platform::win32;

// The tests hand a request to the request layer and script the calls it may make: open, one I/O
// control, a wait if that is left pending, a cancel if the wait does not succeed, then close. The
// script is in call order, so an answer must be set up before the close that follows it. Results
// are compared as plain numbers: 0 is success, 2 an open failure, 4 an I/O failure, 5 a device
// error, 7 a timeout and 11 an empty identity. The request keeps its own resultCode and
// win32Error, which the routes fill in differently.
constexpr platform::Handle kDrive = 7;
// Differs from the drive's handle, so a call on the wrong one does not match the script.
constexpr platform::Handle kPort = 9;

// Both the ATA record and the SCSI request carry the data buffer's address at offset 24.
constexpr std::size_t kDataBufferPointerOffset = 24;

// IDENTIFY DEVICE as the ATA record carries it (the data buffer's address aside).
const Bytes kIdentifyAtaRecord = {
    0x30, 0x00,              // Length 48
    0x02, 0x00,              // AtaFlags: data in
    0x00, 0x00, 0x00, 0x00,  // path, target, lun, reserved
    0x00, 0x02, 0x00, 0x00,  // DataTransferLength 512
    0x0A, 0x00, 0x00, 0x00,  // TimeOutValue 10 s
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // DataBuffer
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // previous task file
    0x00, 0x01, 0x00, 0x00, 0x00, 0x40, 0xEC, 0x00,  // features, count 1, LBA 0, device 40h, ECh
};

// Serial-number bytes as a drive that answered puts them into the data buffer.
ScriptedStorageStack::IoctlAction DeliversSerialNumber(std::uint8_t firstByte) {
  // Captures the byte by value because the action runs after this function has returned.
  return [firstByte](std::span<std::uint8_t> in, std::span<std::uint8_t>) {
    std::uint8_t* data = nullptr;
    // The input holds the data buffer's address, not the data. It is copied out with memcpy and
    // written through, as the drive's transfer would do. Bytes 20 and 21 are the first two of the
    // serial number.
    std::memcpy(&data, in.data() + kDataBufferPointerOffset, sizeof(data));
    data[20] = firstByte;
    data[21] = 'S';
  };
}

class AtaRequest : public ::testing::Test {
 protected:
  // Later members depend on earlier ones: the stack exists before its services are installed and
  // is destroyed after they are removed.
  AtaRequest() : installed_(stack_.Services()) { request_.physicalDriveNo = 3; }

  // Scripts the open and the IDENTIFY call, and returns the call so that the test can add its
  // answer. The close is left to the test, since a wait or cancel may have to come first.
  ScriptedStorageStack::IoctlCall& ExpectAtaIdentify() {
    stack_.ExpectOpen(L"\\\\.\\PhysicalDrive3", Access::ReadWrite, true, kDrive);
    return stack_.ExpectIoctl(kDrive, ioctl::kAtaPassThroughDirect)
        .WithInput(kIdentifyAtaRecord)
        .IgnoringInput(kDataBufferPointerOffset, 8)
        .WithSizes(48, 48)
        .WithOverlapped();
  }

  ScriptedStorageStack stack_;
  platform::ScopedServices installed_;
  CCMD_Param request_;
  CIOCTLWin32 io_;
};

TEST_F(AtaRequest, AnIdentifyThatDeliversASerialNumberSucceeds) {
  // Byte 46 is the status: the current task file starts at byte 40 and the status comes back in
  // its seventh byte, where the command was.
  ExpectAtaIdentify().Does(DeliversSerialNumber('1')).Writes(46, {0x50}).Succeeds(48);
  stack_.ExpectClose(kDrive);

  EXPECT_EQ(io_.IdentifyByAta(request_), 0);
  EXPECT_EQ(request_.AtaData()[21], 'S');
  EXPECT_EQ(request_.bytesReturned, 48u);
}

TEST_F(AtaRequest, AnIdentifyWhoseSerialNumberStartsWithZeroIsEmpty) {
  // The status is a good 50h, but nothing fills the data buffer, so the serial number starts with
  // zero and the result is 11.
  ExpectAtaIdentify().Writes(46, {0x50}).Succeeds(48);
  stack_.ExpectClose(kDrive);

  EXPECT_EQ(io_.IdentifyByAta(request_), 11);
}

TEST_F(AtaRequest, AStatusWithErrorOrDataRequestIsADeviceErrorUnlessDataArrived) {
  // 51h has the error bit (01h) set, and no data was delivered.
  ExpectAtaIdentify().Writes(46, {0x51}).Succeeds(48);
  stack_.ExpectClose(kDrive);
  EXPECT_EQ(io_.IdentifyByAta(request_), 5);
  EXPECT_EQ(request_.resultCode, 5);

  // 58h has the data request bit (08h) set, but this time a serial number is in the buffer and
  // outweighs the status.
  ExpectAtaIdentify().Does(DeliversSerialNumber('1')).Writes(46, {0x58}).Succeeds(48);
  stack_.ExpectClose(kDrive);
  EXPECT_EQ(io_.IdentifyByAta(request_), 0) << "the serial number decides";
}

TEST_F(AtaRequest, APendingRequestThatCompletesInTimeSucceeds) {
  ExpectAtaIdentify().Does(DeliversSerialNumber('1')).Writes(46, {0x50}).AnswersPending();
  // The record's timeout of 10 seconds becomes 10,000 milliseconds. The byte count checked below
  // comes from the wait, as the pending call had none to give.
  stack_.ExpectWait(kDrive, 10'000, WaitResult::Signalled, 48, 0);
  stack_.ExpectClose(kDrive);

  EXPECT_EQ(io_.IdentifyByAta(request_), 0);
  EXPECT_EQ(request_.bytesReturned, 48u);
}

TEST_F(AtaRequest, ARequestStillPendingAfterItsTimeoutIsCancelledBeforeTheHandleCloses) {
  // The cancel comes before the close and before the call returns, so the request's
  // buffers are only released once the stack has let go of them.
  ExpectAtaIdentify().AnswersPending();
  stack_.ExpectWait(kDrive, 10'000, WaitResult::TimedOut, 0, 0);
  stack_.ExpectCancelAndWait(kDrive);
  stack_.ExpectClose(kDrive);

  EXPECT_EQ(io_.IdentifyByAta(request_), 7);
  EXPECT_EQ(request_.resultCode, 7);
  // 997 is ERROR_IO_PENDING, the error of the call itself; the 0 from the timed-out wait does not
  // replace it.
  EXPECT_EQ(request_.win32Error, 997);
  EXPECT_TRUE(stack_.Done());
}

TEST_F(AtaRequest, AFailedWaitIsAnIoFailureWithTheWaitsError) {
  ExpectAtaIdentify().AnswersPending();
  stack_.ExpectWait(kDrive, 10'000, WaitResult::Failed, 0, win32::kInvalidHandle);
  // A failed wait says nothing about the request, which may still be using the buffers, so it is
  // cancelled as after a timeout.
  stack_.ExpectCancelAndWait(kDrive);
  stack_.ExpectClose(kDrive);

  EXPECT_EQ(io_.IdentifyByAta(request_), 4);
  // 6 is the wait's own error, ERROR_INVALID_HANDLE, and it replaces the 997 left by the pending
  // call.
  EXPECT_EQ(request_.win32Error, 6);
}

TEST_F(AtaRequest, AFailedCallRecordsTheOperatingSystemsError) {
  ExpectAtaIdentify().Fails(win32::kInvalidFunction);
  stack_.ExpectClose(kDrive);

  EXPECT_EQ(io_.IdentifyByAta(request_), 4);
  EXPECT_EQ(request_.resultCode, 4);
  EXPECT_EQ(request_.win32Error, 1);
}

TEST_F(AtaRequest, ADriveThatCannotBeOpenedIsAnOpenFailure) {
  // No close is scripted, because a failed open leaves no handle to close.
  stack_.ExpectOpenFails(L"\\\\.\\PhysicalDrive3", Access::ReadWrite, true, win32::kFileNotFound);
  EXPECT_EQ(io_.IdentifyByAta(request_), 2);
  EXPECT_EQ(request_.resultCode, 2);
  // The system's error is not kept for an open failure; resultCode alone tells of it.
  EXPECT_EQ(request_.win32Error, 0);

  // Nothing is scripted for this call, so even an attempt to open a drive would fail the test.
  request_.physicalDriveNo = -1;
  EXPECT_EQ(io_.IdentifyBySat(request_), 2) << "a negative drive number opens nothing";
}

TEST_F(AtaRequest, AnIdentifyBySatCarriesAtaPassThrough16AndReadsTheStatusDescriptor) {
  const Bytes expected = [] {
    // The sense area starts at 60 and is 64 bytes long, ending at 124; the buffer is 128 bytes.
    // Whatever the head below does not cover is expected to be zero.
    Bytes bytes(128, 0);
    const Bytes head = {
        0x38,
        0x00,  // Length 56
        0x00,
        0x00,
        0x00,
        0x00,  // status, path, target, lun
        0x10,  // CdbLength 16
        0x40,  // SenseInfoLength 64
        0x01,  // data in
        0x00,
        0x00,
        0x00,
        0x00,
        0x02,
        0x00,
        0x00,  // DataTransferLength 512
        0x0A,
        0x00,
        0x00,
        0x00,  // TimeOutValue 10 s
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,  // DataBuffer
        0x3C,
        0x00,
        0x00,
        0x00,  // SenseInfoOffset 60
        // ATA PASS-THROUGH(16): PIO data-in, CK_COND|T_DIR|BYT_BLOK|T_LENGTH=2, count 1
        0x85,
        0x08,
        0x2E,
        0x00,
        0x00,
        0x00,
        0x01,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x40,
        0xEC,
        0x00,
    };
    std::copy(head.begin(), head.end(), bytes.begin());
    return bytes;
  }();
  // CHECK CONDITION, descriptor sense, RECOVERED ERROR, ATA Status Return with status 50h.
  const Bytes sense = {0x72, 0x01, 0x00, 0x1D, 0x00, 0x00, 0x00, 0x0E, 0x09, 0x0C, 0x00,
                       0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x50};

  stack_.ExpectOpen(L"\\\\.\\PhysicalDrive3", Access::ReadWrite, true, kDrive);
  // The answer fills the same buffer: byte 2 is the SCSI status (02h, CHECK CONDITION), byte 7 the
  // sense length, here 22, and the sense data goes to offset 60.
  stack_.ExpectIoctl(kDrive, ioctl::kScsiPassThroughDirect)
      .WithInput(expected)
      .IgnoringInput(kDataBufferPointerOffset, 8)
      .WithSizes(128, 128)
      .WithOverlapped()
      .Does(DeliversSerialNumber('1'))
      .Writes(2, {0x02})
      .Writes(7, {static_cast<std::uint8_t>(sense.size())})
      .Writes(60, sense)
      .Succeeds(128);
  stack_.ExpectClose(kDrive);

  EXPECT_EQ(io_.IdentifyBySat(request_), 0);
  // The slot held the command ECh. The status is taken from the last byte of the sense descriptor,
  // so CHECK CONDITION is no failure here.
  EXPECT_EQ(request_.ataRecord->CurrentTaskFile[platform::wire::kTfCommand], 0x50);
}

TEST_F(AtaRequest, ASatRouteThatTimesOutIsNotRecordedInTheRequest) {
  stack_.ExpectOpen(L"\\\\.\\PhysicalDrive3", Access::ReadWrite, true, kDrive);
  stack_.ExpectIoctl(kDrive, ioctl::kScsiPassThroughDirect).WithOverlapped().AnswersPending();
  stack_.ExpectWait(kDrive, 10'000, WaitResult::TimedOut, 0, 0);
  stack_.ExpectCancelAndWait(kDrive);
  stack_.ExpectClose(kDrive);

  EXPECT_EQ(io_.IdentifyBySat(request_), 7);
  // The caller learns of the timeout from the return value alone. The ATA route stores 7 here as
  // well.
  EXPECT_EQ(request_.resultCode, 1);
}

TEST_F(AtaRequest, ACsmiIdentifyGoesToTheSasAddressOnTheScsiPortAndCopiesTheDataBack) {
  request_.scsiPort = 2;
  request_.sasAddress = {1, 2, 3, 4, 5, 6, 7, 8};
  // This route sends a record the caller has filled in, so the record has to exist before the
  // copies below.
  ASSERT_TRUE(request_.PrepareAtaRecord());
  // Copies the 24 bytes before the buffer address and then the task file at 40, so the address set
  // up by PrepareAtaRecord survives.
  std::memcpy(request_.ataRecord, kIdentifyAtaRecord.data(), kDataBufferPointerOffset);
  std::memcpy(request_.ataRecord->CurrentTaskFile, kIdentifyAtaRecord.data() + 40, 8);

  // The port is opened without overlapped I/O, so no wait is scripted on this route.
  stack_.ExpectOpen(L"\\\\.\\Scsi2:", Access::ReadWrite, false, kPort);
  stack_.ExpectIoctl(kPort, ioctl::kScsiMiniport)
      .WithSizes(512 + 168, 512 + 168)
      .InputSatisfies(
          [](std::span<const std::uint8_t> in) {
            // The signature is compared over 8 bytes, its closing zero included. The SAS address
            // is at 32 to 39. The frame starts at 44 with 27h, the type of a host-to-device
            // register frame, and its command is two bytes further on, at 46.
            return std::memcmp(in.data() + 4, "CSMISAS", 8) == 0 && in[16] == 25 &&
                   std::equal(in.begin() + 32, in.begin() + 40, Bytes {1, 2, 3, 4, 5, 6, 7, 8}.begin()) &&
                   in[44] == 0x27 && in[46] == 0xEC;
          },
          "an STP frame for IDENTIFY to 01..08")
      .Writes(78, {0x50})
      .Writes(164 + 20, {'4', '2'})
      .Succeeds(512 + 168);
  stack_.ExpectClose(kPort);

  EXPECT_EQ(io_.SendCsmiStpPassThrough(request_), 0);
  // The reply's data starts at 164, so its byte 164 + 20 must arrive as byte 20 of the request's
  // own buffer.
  EXPECT_EQ(request_.AtaData()[20], '4');
  EXPECT_EQ(request_.ataRecord->CurrentTaskFile[platform::wire::kTfCommand], 0x50);
}

TEST_F(AtaRequest, ACsmiCallThatFailsKeepsNoOperatingSystemError) {
  request_.scsiPort = 2;
  ASSERT_TRUE(request_.PrepareAtaRecord());
  stack_.ExpectOpen(L"\\\\.\\Scsi2:", Access::ReadWrite, false, kPort);
  stack_.ExpectIoctl(kPort, ioctl::kScsiMiniport).Fails(win32::kInvalidFunction);
  stack_.ExpectClose(kPort);

  EXPECT_EQ(io_.SendCsmiStpPassThrough(request_), 4);
  // The ATA route records 1 for this same failure; the CSMI route leaves the field at 0.
  EXPECT_EQ(request_.win32Error, 0);
}

}  // namespace
}  // namespace flox
