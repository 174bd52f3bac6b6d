// The NVMe requests of the request layer (storage query, storage protocol command, the
// RST miniport request) and the routing of SendRequest.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ata/IoctlWin32.h"
#include "support/ScriptedStorageStack.h"

namespace flox {
namespace {

using platform::Access;
using testing::ScriptedStorageStack;
using Bytes = std::vector<std::uint8_t>;
namespace ioctl = platform::ioctl;
namespace win32 = platform::win32;

// The two handles differ so that an ioctl or close on the wrong device cannot match the script.
constexpr platform::Handle kDrive = 7;
constexpr platform::Handle kPort = 9;

// Drive 1 and port 2 are different numbers on purpose: the path a test expects, PhysicalDrive1 or
// Scsi2:, shows which of the two addresses the request was sent to.
class NvmeRequest : public ::testing::Test {
 protected:
  NvmeRequest() : installed_(stack_.Services()) {
    request_.physicalDriveNo = 1;
    request_.scsiPort = 2;
  }

  // Must stay declared before installed_: members are built in this order and destroyed in
  // reverse, so the scripted services exist before they are installed and outlive the
  // installation.
  ScriptedStorageStack stack_;
  platform::ScopedServices installed_;
  CCMD_Param request_;
  CIOCTLWin32 io_;
};

// No open is scripted here. An unknown kind within a known transport gives 22, an unknown
// transport gives 9, and the latter is also kept in resultCode.
TEST_F(NvmeRequest, ARequestOfAnUnknownKindOrTransportTouchesNoDevice) {
  request_.transport = TRANSPORT_NVME_INBOX;
  request_.nvmeRequestKind = 7;
  EXPECT_EQ(io_.SendRequest(request_), 22);

  request_.transport = 6;
  EXPECT_EQ(io_.SendRequest(request_), 9);
  EXPECT_EQ(request_.resultCode, 9);
}

TEST_F(NvmeRequest, AStorageQueryGoesToThePhysicalDriveWithoutOverlappedIo) {
  ASSERT_TRUE(request_.AllocRequestBuffer(kRequestInBuffer, 48));
  ASSERT_TRUE(request_.AllocRequestBuffer(kRequestOutBuffer, 4144));
  request_.inBuffer[0] = 49;  // the caller's query
  request_.transport = TRANSPORT_NVME_INBOX;
  request_.nvmeRequestKind = kNvmeRequestStorageQuery;

  Bytes query(48, 0);
  query[0] = 49;
  stack_.ExpectOpen(L"\\\\.\\PhysicalDrive1", Access::ReadWrite, false, kDrive);
  // The answer is written into the out-buffer behind a 48-byte head: 4144 = 48 + 4096, so byte 24
  // of the data is outBuffer[72].
  stack_.ExpectIoctl(kDrive, ioctl::kStorageQueryProperty)
      .WithInput(query)
      .WithSizes(48, 4144)
      .Writes(48 + 24, {'Q'})
      .Succeeds(4144);
  stack_.ExpectClose(kDrive);

  EXPECT_EQ(io_.SendRequest(request_), 0);
  EXPECT_EQ(request_.outBuffer[48 + 24], 'Q');
}

TEST_F(NvmeRequest, AStorageQueryThatFailsRecordsTheOperatingSystemsError) {
  ASSERT_TRUE(request_.AllocRequestBuffer(kRequestInBuffer, 48));
  ASSERT_TRUE(request_.AllocRequestBuffer(kRequestOutBuffer, 4144));
  // This flag alone moves the query from the drive path to the port path; physicalDriveNo is still
  // 1.
  request_.useScsiPort = 1;
  stack_.ExpectOpen(L"\\\\.\\Scsi2:", Access::ReadWrite, false, kPort);
  stack_.ExpectIoctl(kPort, ioctl::kStorageQueryProperty).Fails(win32::kNotSupported);
  stack_.ExpectClose(kPort);

  // The return value 4 only says that the I/O failed. The reason, 50 for kNotSupported, is kept
  // apart in win32Error.
  EXPECT_EQ(io_.StorageQuery(request_), 4);
  EXPECT_EQ(request_.win32Error, 50);
}

TEST_F(NvmeRequest, AStorageQueryWithoutItsBuffersIsNotSent) { EXPECT_EQ(io_.StorageQuery(request_), 3); }

// The NVMe status half-word of each request: bit 0 is the phase tag, bits 1-8 the status.
struct StatusCase {
  std::uint16_t status;
  std::int32_t expected;
};

// One list of status words drives both routes below, so the protocol command and the RST request
// have to judge the same word alike.
class NvmeStatus : public NvmeRequest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(NvmeStatus, AProtocolCommandIsJudgedByTheStatusBitsAtOffset20) {
  // The command uses a single buffer for both directions: 80 + 64 + 4096 = 4240, the size expected
  // for input and output alike.
  ASSERT_TRUE(request_.AllocRequestBuffer(kRequestInBuffer, 80 + 64 + 4096));
  request_.transport = TRANSPORT_NVME_INBOX;
  request_.nvmeRequestKind = kNvmeRequestProtocolCommand;
  const std::uint16_t status = GetParam().status;
  stack_.ExpectOpen(L"\\\\.\\PhysicalDrive1", Access::ReadWrite, false, kDrive);
  // The ioctl itself succeeds in each case, so the result depends on the status alone. It is
  // written low byte first, at 20 and 21.
  stack_.ExpectIoctl(kDrive, ioctl::kStorageProtocolCommand)
      .WithSizes(4240, 4240)
      .Writes(20, {static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(status >> 8)})
      .Succeeds(4240);
  stack_.ExpectClose(kDrive);

  EXPECT_EQ(io_.SendRequest(request_), GetParam().expected);
}

TEST_P(NvmeStatus, AnRstRequestIsJudgedByTheStatusBitsOfTheFourthCompletionWord) {
  request_.transport = TRANSPORT_NVME_IRST;
  ASSERT_TRUE(request_.AllocRequestBuffer(kRequestInBuffer, kRstRequestSize));
  request_.nvmeRequestKind = kNvmeRequestRstMiniport;
  const std::uint16_t status = GetParam().status;
  stack_.ExpectOpen(L"\\\\.\\Scsi2:", Access::ReadWrite, false, kPort);
  // Offset 114 is the upper half of the 32-bit word at 112. As the fourth completion word it lies
  // 12 bytes into a completion entry that starts at 100.
  stack_.ExpectIoctl(kPort, ioctl::kScsiMiniport)
      .WithSizes(4264, 4264)
      .Writes(114, {static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(status >> 8)})
      .Succeeds(4264);
  stack_.ExpectClose(kPort);

  EXPECT_EQ(io_.SendRequest(request_), GetParam().expected);
}

// 0x0001 carries just the phase tag and counts as success. 0x0002 and 0x0100 set the lowest and
// the highest status bit. 0x0203 sets the tag, a status bit and bit 9, which lies above the
// status: (0x0203 >> 1) & 0xFF = 1, still a failure.
INSTANTIATE_TEST_SUITE_P(Statuses, NvmeStatus,
                         ::testing::Values(StatusCase {0x0000, 0}, StatusCase {0x0001, 0}, StatusCase {0x0002, 21},
                                           StatusCase {0x0100, 21}, StatusCase {0x0203, 21}),
                         [](const auto& info) {
                           std::string name = "Status";
                           // Four hex digits, highest first, so 0x0203 is named Status0203. Test
                           // names must be unique and may not hold punctuation.
                           for (int shift = 12; shift >= 0; shift -= 4) {
                             name += "0123456789ABCDEF"[(info.param.status >> shift) & 0xF];
                           }
                           return name;
                         });

TEST_F(NvmeRequest, AnRstIdentifyControllerRequestIsLaidOutForTheIntelNvmPassThrough) {
  request_.scsiBus = 0x0103;  // the path byte is its low byte
  Bytes expected(4264, 0);
  // Overlays bytes on the zeroed request. What no call sets stays zero and is compared too, so a
  // stray byte anywhere in the request fails the test.
  const auto put = [&](std::size_t offset, Bytes bytes) {
    std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(offset));
  };
  put(0, {0x1C, 0x00, 0x00, 0x00});  // header length 28
  put(4, {'I', 'n', 't', 'e', 'l', 'N', 'v', 'm'});
  put(12, {0x0A, 0x00, 0x00, 0x00});                           // timeout 10 s
  put(16, {0x08, 0x28, 0x00, 0xF0});                           // NVMe pass-through
  put(24, {0x8C, 0x10, 0x00, 0x00});                           // 4236 bytes after the header
  put(28, {0x01, 0x03});                                       // version 1, path 3
  put(32, {0x06});                                             // Identify
  // Byte 72 is 40 bytes into the command that starts at 32, which is command dword 10 of NVMe; for
  // Identify it selects the structure to return.
  put(72, {0x01});                                             // controller data
  put(116, {0xA8, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00});  // data at 168, 4096 bytes

  stack_.ExpectOpen(L"\\\\.\\Scsi2:", Access::ReadWrite, false, kPort);
  stack_.ExpectIoctl(kPort, ioctl::kScsiMiniport)
      .WithInput(expected)
      .WithSizes(4264, 4264)
      .Writes(168 + 24, {'Q'})
      .Succeeds(4264);
  stack_.ExpectClose(kPort);

  EXPECT_EQ(io_.RstIdentifyController(request_), 0);
  EXPECT_EQ(request_.useScsiPort, 1);
  // The test allocates no buffer: RstIdentifyController provides the in-buffer itself, and the
  // reply overwrites the request there, with the data from 168 on.
  EXPECT_EQ(request_.inBuffer[168 + 24], 'Q');
}

TEST_F(NvmeRequest, AnRstRequestThatTheDriverRefusesIsAnIoFailure) {
  stack_.ExpectOpen(L"\\\\.\\Scsi2:", Access::ReadWrite, false, kPort);
  stack_.ExpectIoctl(kPort, ioctl::kScsiMiniport).Fails(win32::kInvalidFunction);
  stack_.ExpectClose(kPort);

  EXPECT_EQ(io_.RstIdentifyController(request_), 4);
  EXPECT_EQ(request_.resultCode, 4);
  EXPECT_EQ(request_.win32Error, 1);
}

TEST_F(NvmeRequest, AnRstRequestToAPortThatCannotBeOpenedIsAnOpenFailure) {
  // The port number goes into the path unchecked, as Scsi-1:. Since no handle was obtained, no
  // close is expected, and the result is 2 instead of the 4 of a failed ioctl.
  request_.scsiPort = -1;
  stack_.ExpectOpenFails(L"\\\\.\\Scsi-1:", Access::ReadWrite, false, win32::kFileNotFound);
  EXPECT_EQ(io_.RstIdentifyController(request_), 2);
}

}  // namespace
}  // namespace flox
