// SCSI pass-through requests travel with their command block as given; status, sense and
// lengths come back where the 128-byte request keeps them.
#include <cerrno>

#include "platform/linux/StackOnWorkstation.h"
#include "platform/wire/Scsi.h"

namespace flox::platform::linux_ {
namespace {

using testing::ExpectedSgIo;
using testing::StackOnWorkstation;
using Bytes = std::vector<std::uint8_t>;

// The request the SAT transport builds for IDENTIFY DEVICE.
wire::ScsiPassThroughDirectWithSense SatIdentify(Bytes& buffer) {
  wire::ScsiPassThroughDirectWithSense request {};
  wire::ScsiPassThroughDirect& sptd = request.Sptd;
  sptd.Length = sizeof(sptd);
  sptd.CdbLength = 16;
  sptd.SenseInfoLength = 64;
  sptd.DataIn = wire::kScsiIoctlDataIn;
  // Length and pointer both come from the caller's vector, so it must outlive the request and must
  // not be resized before the request is sent.
  sptd.DataTransferLength = static_cast<std::uint32_t>(buffer.size());
  // Given in seconds; the kernel request expected in the tests carries the same value in
  // milliseconds, 10 becoming 10'000.
  sptd.TimeOutValue = 10;
  sptd.DataBuffer = buffer.data();
  sptd.SenseInfoOffset = offsetof(wire::ScsiPassThroughDirectWithSense, Sense);
  const std::uint8_t cdb[16] {0x85, 0x08, 0x2E, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x40, 0xEC, 0};
  std::copy(std::begin(cdb), std::end(cdb), sptd.Cdb);
  return request;
}

// Sends through the stack with one struct as both input and output, so status, sense and lengths
// overwrite the request that was sent. Assertions therefore read the request itself after the
// call.
class ScsiRequests : public StackOnWorkstation {
 protected:
  IoResult SendScsi(Handle handle, wire::ScsiPassThroughDirectWithSense& request) {
    return stack_.DeviceIoControl(handle, ioctl::kScsiPassThroughDirect, &request, sizeof(request), &request,
                                  sizeof(request), nullptr);
  }
};

TEST_F(ScsiRequests, TheCommandBlockIsSentAsGivenAndTheSenseComesBackAtItsOffset) {
  Bytes buffer(512);
  wire::ScsiPassThroughDirectWithSense request = SatIdentify(buffer);
  // 22 bytes: an 8-byte header whose last byte, 0x0E, counts the 14 bytes that follow.
  const Bytes sense {0x72, 0x0B, 0x00, 0x00, 0, 0, 0, 0x0E, 0x09, 0x0C, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x40, 0x58};
  const Handle handle = OpenDrive(1, "/dev/sda");
  // The answer is scripted before the call that consumes it. The expected data pointer is the
  // test's own buffer, so a stack that copied the data through a buffer of its own would not
  // match.
  calls_.ExpectSgIo(kFd,
                    {SG_DXFER_FROM_DEV,
                     {0x85, 0x08, 0x2E, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x40, 0xEC, 0},
                     512,
                     buffer.data(),
                     10'000,
                     64},
                    {0, 0x02, 0, 0x08, 0, sense, {0x20, 0x21, 0x22}});
  const IoResult result = SendScsi(handle, request);
  calls_.ExpectClose(kFd);
  stack_.Close(handle);

  // Status 0x02 with sense data is still an answer from the drive, so the call succeeds and the
  // caller judges the status itself.
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(request.Sptd.ScsiStatus, 0x02);
  // This field works both ways: 64 went in as the room available, and 22 comes back as the bytes
  // present.
  EXPECT_EQ(request.Sptd.SenseInfoLength, sense.size());
  EXPECT_EQ(Bytes(request.Sense, request.Sense + sense.size()), sense);
  EXPECT_EQ(request.Sptd.DataTransferLength, 512u);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 3), (Bytes {0x20, 0x21, 0x22}));
  // Counts up to the end of the sense actually returned: it starts at offset 60, so 60 + 22 = 82,
  // not the full 128-byte request.
  EXPECT_EQ(result.bytesReturned, 60 + sense.size());
}

TEST_F(ScsiRequests, AShortTransferAndANoDataRequestAreReportedAsTheKernelSawThem) {
  Bytes buffer(512);
  wire::ScsiPassThroughDirectWithSense request = SatIdentify(buffer);
  wire::ScsiPassThroughDirectWithSense standby = SatIdentify(buffer);
  // The buffer and its 512 bytes stay set on purpose. The expectation below wants length 0 and a
  // null pointer, so the direction alone must decide that nothing is transferred.
  standby.Sptd.DataIn = wire::kScsiIoctlDataUnspecified;
  standby.Sptd.Cdb[1] = 0x06;
  standby.Sptd.Cdb[14] = 0xE0;
  const Handle handle = OpenDrive(1, "/dev/sda");
  calls_.ExpectSgIo(kFd,
                    {SG_DXFER_FROM_DEV, Bytes(request.Sptd.Cdb, request.Sptd.Cdb + 16), 512, buffer.data(), 10'000, 64},
                    {0, 0x00, 0, 0, 312});
  calls_.ExpectSgIo(kFd, {SG_DXFER_NONE, Bytes(standby.Sptd.Cdb, standby.Sptd.Cdb + 16), 0, nullptr, 10'000, 64}, {});
  ASSERT_TRUE(SendScsi(handle, request).ok);
  ASSERT_TRUE(SendScsi(handle, standby).ok);
  calls_.ExpectClose(kFd);
  stack_.Close(handle);

  // The scripted answer left 312 of the 512 bytes untransferred, and 512 - 312 = 200 is reported.
  EXPECT_EQ(request.Sptd.DataTransferLength, 200u);
  EXPECT_EQ(request.Sptd.SenseInfoLength, 0);
  EXPECT_EQ(standby.Sptd.ScsiStatus, 0x00);
}

TEST_F(ScsiRequests, FailuresOfTheCallAndMalformedRequestsAreFailedCalls) {
  Bytes buffer(512);
  wire::ScsiPassThroughDirectWithSense timedOut = SatIdentify(buffer);
  wire::ScsiPassThroughDirectWithSense ioError = SatIdentify(buffer);
  wire::ScsiPassThroughDirectWithSense senseOutside = SatIdentify(buffer);
  senseOutside.Sptd.SenseInfoOffset = 100;  // 100 + 64 bytes do not fit in 128
  wire::ScsiPassThroughDirectWithSense longCdb = SatIdentify(buffer);
  longCdb.Sptd.CdbLength = 32;
  const Handle handle = OpenDrive(1, "/dev/sda");
  // One expectation serves both scripted calls, because the two requests are built alike from the
  // same buffer.
  const ExpectedSgIo identify {
      SG_DXFER_FROM_DEV, Bytes(timedOut.Sptd.Cdb, timedOut.Sptd.Cdb + 16), 512, buffer.data(), 10'000, 64};
  // The call itself returns 0 here and the failure sits in the third value, while the next answer
  // fails the call with -EIO. The two must come back as different errors.
  calls_.ExpectSgIo(kFd, identify, {0, 0, 0x03});
  calls_.ExpectSgIo(kFd, identify, {-EIO});

  const struct {
    wire::ScsiPassThroughDirectWithSense* request;
    std::uint32_t error;
  } cases[] = {{&timedOut, win32::kSemTimeout},
               {&ioError, win32::kIoDevice},
               {&senseOutside, win32::kInvalidParameter},
               {&longCdb, win32::kInvalidParameter}};
  // The first two cases run in the order their answers were scripted. The last two have no
  // scripted call, as they must be turned down before anything reaches the device.
  for (const auto& c : cases) {
    const IoResult result = SendScsi(handle, *c.request);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.lastError, c.error);
  }
  calls_.ExpectClose(kFd);
  stack_.Close(handle);
}

}  // namespace
}  // namespace flox::platform::linux_
