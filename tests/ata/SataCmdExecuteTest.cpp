/*
 * Runs complete commands through Execute against a scripted storage stack and checks what the
 * caller sees: return value, error code, system error, data, registers and log. A test first
 * scripts the open, I/O control and close it expects, then addresses a command and executes it.
 * Transport 0 sends the ATA record to the physical drive, 1 wraps it in a SCSI request to the same
 * drive, and 2 sends a CSMI frame to the SCSI port. A successful I/O control is not yet a
 * successful command, since the status in the answer is judged afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "SevenCommands.h"
#include "WireBytes.h"
#include "ata/AtaCommands.h"
#include "platform/wire/Ata.h"
#include "support/ScriptedStorageStack.h"
#include "support/TestLogFile.h"

namespace flox::testing {
namespace {

namespace wire = platform::wire;
namespace ioctl = platform::ioctl;
using platform::Access;

// Stands for the opened device. The scripted I/O control and close name the same value, which ties
// them to the open.
constexpr platform::Handle kHandle = 7;
const std::wstring kDrive3 = L"\\\\.\\PhysicalDrive3";
const std::wstring kPort2 = L"\\\\.\\Scsi2:";
// Eight different bytes, so a shifted or reversed copy in the CSMI frame does not compare equal.
const std::uint8_t kSasAddress[8] {0x50, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};

// A command addressed the way the disk objects address it.
void Address(CSataCmd& command, std::int32_t transport, std::int32_t drive = 3, std::int32_t port = 2) {
  command.SetPhysicalDriveNo(drive);
  command.SetScsiPort(port);
  command.SetScsiBus(0);
  command.SetTransport(transport);
  command.SetSasAddress(kSasAddress);
}

// GoogleTest builds a new fixture for each test, so scripts and log lines do not carry over. The
// member order matters: installed_ uses stack_ and so must be declared after it, which also means
// it is destroyed before it.
class SataCmdExecute : public ::testing::Test {
 protected:
  TestLogFile log_;
  ScriptedStorageStack stack_;
  platform::ScopedServices installed_ {stack_.Services()};
};

// Drive and port are valid here, so only the transport number 7 can cause the failure. The command
// ECh is logged as 00ec, padded to four digits.
TEST_F(SataCmdExecute, AnUnknownTransportFailsWithNineAndLogsTheCommandInFourHexDigits) {
  CSataAtaIdentify identify;
  Address(identify, 7);
  EXPECT_EQ(identify.Execute(), 0);
  EXPECT_EQ(identify.GetResult(), 0);
  EXPECT_EQ(identify.GetErrorCode(), CMD_ERR_TRANSPORT);
  EXPECT_EQ(log_.Messages(), (std::vector<std::string> {"CMD(00ec) FAIL!! : ErrorCode(9),GetLastError(0)"}));
}

TEST_F(SataCmdExecute, ANegativeDriveNumberFailsWith26WithoutOpeningAnything) {
  struct Case {
    std::int32_t transport;
    std::int32_t drive;
    std::int32_t port;
  };
  // A fresh command has -1 as drive and port, so this is also what happens when a command was
  // never addressed. The last case has a valid drive but no port: transport 2 needs both, because
  // it opens the port.
  for (const Case& c : {Case {0, -1, 2}, Case {1, -1, 2}, Case {2, -1, 2}, Case {2, 3, -1}}) {
    CSataAtaIdentify identify;
    Address(identify, c.transport, c.drive, c.port);
    EXPECT_EQ(identify.Execute(), 0);
    EXPECT_EQ(identify.GetErrorCode(), CMD_ERR_NO_DRIVE) << "transport " << c.transport;
  }
}

// The three scripted failures follow the order of the loop. No close is scripted, since a failed
// open leaves no handle to close. Each failure adds its own log line, even though denied access
// and a missing port give the same error code.
TEST_F(SataCmdExecute, AHandleThatCannotBeOpenedFailsWithTwo) {
  stack_.ExpectOpenFails(kDrive3, Access::ReadWrite, true, platform::win32::kAccessDenied);
  stack_.ExpectOpenFails(kDrive3, Access::ReadWrite, false, platform::win32::kAccessDenied);
  stack_.ExpectOpenFails(kPort2, Access::ReadWrite, false, platform::win32::kFileNotFound);
  for (const std::int32_t transport : {0, 1, 2}) {
    CSataAtaIdentify identify;
    Address(identify, transport);
    EXPECT_EQ(identify.Execute(), 0);
    EXPECT_EQ(identify.GetErrorCode(), CMD_ERR_OPEN) << "transport " << transport;
  }
  EXPECT_EQ(log_.Messages().size(), 3u);
}

// The close after each failed I/O control is the point of this test: an early return that skips it
// would leak the handle. The system error is kept in the command as 121, the value of the
// semaphore timeout, and has to survive that close.
TEST_F(SataCmdExecute, AFailedIoControlIsFourWithTheSystemErrorAndTheHandleIsClosed) {
  // Indexed by transport number, in the same order as the loop below.
  const std::uint32_t codes[] {ioctl::kAtaPassThroughDirect, ioctl::kScsiPassThroughDirect, ioctl::kScsiMiniport};
  stack_.ExpectOpen(kDrive3, Access::ReadWrite, true, kHandle);
  stack_.ExpectIoctl(kHandle, codes[0]).Fails(platform::win32::kSemTimeout);
  stack_.ExpectClose(kHandle);
  stack_.ExpectOpen(kDrive3, Access::ReadWrite, false, kHandle);
  stack_.ExpectIoctl(kHandle, codes[1]).Fails(platform::win32::kSemTimeout);
  stack_.ExpectClose(kHandle);
  stack_.ExpectOpen(kPort2, Access::ReadWrite, false, kHandle);
  stack_.ExpectIoctl(kHandle, codes[2]).Fails(platform::win32::kSemTimeout);
  stack_.ExpectClose(kHandle);

  for (const std::int32_t transport : {0, 1, 2}) {
    CSataAtaIdentify identify;
    Address(identify, transport);
    EXPECT_EQ(identify.Execute(), 0);
    EXPECT_EQ(identify.GetErrorCode(), CMD_ERR_IOCTL) << "transport " << transport;
    EXPECT_EQ(identify.GetWin32Error(), 121) << "transport " << transport;
  }
  EXPECT_EQ(log_.Messages(), std::vector<std::string>(3, "CMD(00ec) FAIL!! : ErrorCode(4),GetLastError(121)"));
}

// --- ATA pass-through ---------------------------------------------------------------------

TEST_F(SataCmdExecute, AtaPassThroughSendsTheRecordAndReadsTheStatusBack) {
  CSataAtaIdentify identify;
  Address(identify, TRANSPORT_ATA_PT);
  std::uint32_t length = 0;
  // Taken before Execute, because the answer overwrites the status byte in the record. The copy
  // includes the buffer address, so the driver has to receive the very buffer the command owns.
  std::vector<std::uint8_t> sent = BytesOf(identify.Record());
  stack_.ExpectOpen(kDrive3, Access::ReadWrite, true, kHandle);
  // Offset 46 is byte 6 of the current task file, which starts at 40. It carries the command on
  // the way in and the status on the way out.
  stack_.ExpectIoctl(kHandle, ioctl::kAtaPassThroughDirect)
      .WithInput(sent)
      .WithSizes(48, 48)
      .Writes(46, {0x50})
      .Does([](std::span<std::uint8_t> in, std::span<std::uint8_t>) {
        // Acts as the driver does with a direct request: it takes the data address from offset 24
        // of the input and writes there. The byte then shows up in the command's own buffer only
        // if the right address was sent.
        void* data = nullptr;
        std::memcpy(&data, in.data() + 24, sizeof(data));
        static_cast<std::uint8_t*>(data)[20] = 'S';
      })
      .Succeeds(48);
  stack_.ExpectClose(kHandle);

  EXPECT_EQ(identify.Execute(), 1);
  EXPECT_EQ(identify.GetErrorCode(), CMD_OK);
  EXPECT_EQ(identify.GetBytesReturned(), 48u);
  EXPECT_EQ(identify.GetDataBuffer(length)[20], 'S');
  EXPECT_TRUE(log_.Messages().empty());
}

// The I/O control succeeds in both rounds, so the failure comes from the status alone: 51h has ERR
// (bit 0) set and 58h has DRQ (bit 3). The system error in the log stays 0 for that reason.
TEST_F(SataCmdExecute, AtaPassThroughWithErrOrDrqInTheStatusIsADeviceError) {
  for (const std::uint8_t status : {0x51, 0x58}) {
    stack_.ExpectOpen(kDrive3, Access::ReadWrite, true, kHandle);
    stack_.ExpectIoctl(kHandle, ioctl::kAtaPassThroughDirect).Writes(46, {status}).Succeeds(48);
    stack_.ExpectClose(kHandle);
    CSataAtaSMARTReadData smart;
    Address(smart, TRANSPORT_ATA_PT);
    EXPECT_EQ(smart.Execute(), 0);
    EXPECT_EQ(smart.GetResult(), 0);
    EXPECT_EQ(smart.GetErrorCode(), CMD_ERR_DEVICE) << "status " << int {status};
  }
  EXPECT_EQ(log_.Messages(), std::vector<std::string>(2, "CMD(00b0) FAIL!! : ErrorCode(5),GetLastError(0)"));
}

// --- SCSI pass-through with SAT -----------------------------------------------------------

// The drive's answer to a SAT request: CHECK CONDITION, descriptor sense, RECOVERED ERROR
// and an ATA Status Return with the given status and count 01.
ScriptedStorageStack::IoctlCall& AnswerSat(ScriptedStorageStack::IoctlCall& call, std::uint8_t key,
                                           std::uint8_t status) {
  // 22 is the 8-byte sense header plus the 14-byte status return. Writing a smaller number at
  // offset 7 would cut off the status, which is the last byte. The call is returned so that a test
  // can go on scripting it.
  return call.Writes(2, {0x02})
      .Writes(7, {22})
      .Writes(60, {0x72, key,  0x00, 0x1D, 0, 0, 0, 0x0E, 0x09, 0x0C, 0x00,
                   0x00, 0x00, 0x01, 0,    0, 0, 0, 0,    0,    0x40, status})
      .Succeeds(128);
}

TEST_F(SataCmdExecute, SatCarriesTheCommandAndBringsBackDataAndRegisters) {
  CSataAtaIdentify identify;
  Address(identify, TRANSPORT_SCSI_SAT);
  std::uint32_t length = 0;
  std::uint8_t* buffer = identify.GetDataBuffer(length);
  std::vector<std::uint8_t> request(128, 0);
  // Byte 8 is the data-in direction, and bytes 12 to 15 hold the length 512 as 00 02 00 00. Bytes
  // not listed stay zero from the vector.
  const std::uint8_t head[] {0x38, 0, 0, 0, 0, 0, 0x10, 0x40, 0x01, 0, 0, 0, 0x00, 0x02, 0, 0, 0x0A};
  std::copy(std::begin(head), std::end(head), request.begin());
  PutPointer(request, 24, buffer);
  request[32] = 0x3C;
  std::copy(SevenCommands()[0].cdb.begin(), SevenCommands()[0].cdb.end(), request.begin() + 36);

  stack_.ExpectOpen(kDrive3, Access::ReadWrite, false, kHandle);
  // Kept as a reference because the answer is added to this same call in two steps: first the
  // data, then the sense.
  auto& call = stack_.ExpectIoctl(kHandle, ioctl::kScsiPassThroughDirect).WithInput(request).WithSizes(128, 128);
  call.Does([buffer](std::span<std::uint8_t>, std::span<std::uint8_t>) { buffer[20] = 'S'; });
  AnswerSat(call, 0x01, 0x50);
  stack_.ExpectClose(kHandle);

  EXPECT_EQ(identify.Execute(), 1);
  EXPECT_EQ(identify.GetErrorCode(), CMD_OK);
  EXPECT_EQ(identify.GetBytesReturned(), 128u);
  EXPECT_EQ(buffer[20], 'S');
  // Before the call this byte held the command ECh. The status and count now come from the sense
  // data, since the SCSI request has no task file of its own.
  EXPECT_EQ(identify.Record().CurrentTaskFile[wire::kTfCommand], 0x50);
  EXPECT_EQ(identify.Record().CurrentTaskFile[wire::kTfCount], 0x01);
}

TEST_F(SataCmdExecute, SatIllegalRequestIsASenseErrorAndIsLogged) {
  CSataAtaIdentify identify;
  Address(identify, TRANSPORT_SCSI_SAT);
  stack_.ExpectOpen(kDrive3, Access::ReadWrite, false, kHandle);
  // Sense of 8 bytes with no descriptor after the header, so there are no registers to judge and
  // the key 5 decides. That gives the sense error 12 and not the device error 5.
  stack_.ExpectIoctl(kHandle, ioctl::kScsiPassThroughDirect)
      .Writes(2, {0x02})
      .Writes(7, {8})
      .Writes(60, {0x72, 0x05, 0x24, 0x00, 0, 0, 0, 0})
      .Succeeds(128);
  stack_.ExpectClose(kHandle);

  EXPECT_EQ(identify.Execute(), 0);
  EXPECT_EQ(identify.GetErrorCode(), CMD_ERR_SENSE);
  EXPECT_EQ(log_.Messages(), (std::vector<std::string> {"CMD(00ec) FAIL!! : ErrorCode(12),GetLastError(0)"}));
}

// The key says RECOVERED ERROR, which alone would pass, but the returned status has ERR set and
// takes precedence.
TEST_F(SataCmdExecute, SatStatusReturnWithErrIsADeviceError) {
  CSataStandbyImmediate standby;
  Address(standby, TRANSPORT_SCSI_SAT);
  stack_.ExpectOpen(kDrive3, Access::ReadWrite, false, kHandle);
  AnswerSat(stack_.ExpectIoctl(kHandle, ioctl::kScsiPassThroughDirect), 0x01, 0x51);
  stack_.ExpectClose(kHandle);
  EXPECT_EQ(standby.Execute(), 0);
  EXPECT_EQ(standby.GetErrorCode(), CMD_ERR_DEVICE);
}

// --- CSMI STP pass-through ----------------------------------------------------------------

class CsmiExecute : public SataCmdExecute {
 protected:
  // Scripts one request on SCSI port 2 whose answer carries this status and 0x5A data.
  void ExpectStp(std::uint8_t status) {
    stack_.ExpectOpen(kPort2, Access::ReadWrite, false, kHandle);
    stack_.ExpectIoctl(kHandle, ioctl::kScsiMiniport)
        .WithSizes(680, 680)
        .InputSatisfies(
            [](std::span<const std::uint8_t> in) {
              return in.size() == 680 && std::equal(kSasAddress, kSasAddress + 8, in.begin() + 32) && in[44] == 0x27 &&
                     in[46] == 0xEC && in[64] == 0x31;
            },
            "an IDENTIFY frame to the drive's SAS address")
        .Does([](std::span<std::uint8_t>, std::span<std::uint8_t> out) {
          std::fill(out.begin() + 164, out.end() - 4, 0x5A);
        })
        .Writes(78, {status})
        .Succeeds(680);
    stack_.ExpectClose(kHandle);
  }
};

// The CSMI data arrives inside the 680-byte answer and not in the command's buffer, so finding 5Ah
// throughout the buffer proves that all of it was copied over.
TEST_F(CsmiExecute, SuccessCopiesTheDataBack) {
  ExpectStp(0x50);
  CSataAtaIdentify identify;
  Address(identify, TRANSPORT_CSMI);
  EXPECT_EQ(identify.Execute(), 1);
  EXPECT_EQ(identify.GetErrorCode(), CMD_OK);
  std::uint32_t length = 0;
  const std::uint8_t* buffer = identify.GetDataBuffer(length);
  EXPECT_TRUE(std::all_of(buffer, buffer + length, [](std::uint8_t b) { return b == 0x5A; }));
  EXPECT_EQ(identify.Record().CurrentTaskFile[wire::kTfCommand], 0x50);
}

// The answer holds 5Ah data here too. A buffer that is still zero shows that the status is judged
// before the copy, so a failed command does not hand out data that looks valid.
TEST_F(CsmiExecute, AStatusWithErrFailsWithFiveAndCopiesNoData) {
  ExpectStp(0x51);
  CSataAtaIdentify identify;
  Address(identify, TRANSPORT_CSMI);
  EXPECT_EQ(identify.Execute(), 0);
  EXPECT_EQ(identify.GetErrorCode(), CMD_ERR_DEVICE);
  std::uint32_t length = 0;
  const std::uint8_t* buffer = identify.GetDataBuffer(length);
  EXPECT_TRUE(std::all_of(buffer, buffer + length, [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(log_.Messages(), (std::vector<std::string> {"CMD(00ec) FAIL!! : ErrorCode(5),GetLastError(0)"}));
}

}  // namespace
}  // namespace flox::testing
