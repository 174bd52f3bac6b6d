// The storage stack of the simulated machine: device paths and opens, buffer checks, the
// virtual clock of commands that never answer, the bus-type query, geometry and volumes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/DevicePath.h"
#include "platform/TextCodec.h"
#include "platform/sim/SimStorageStack.h"
#include "platform/sim/WireRequests.h"
#include "platform/wire/DiskExtents.h"
#include "platform/wire/StorageQuery.h"
#include "support/SimMachineFixture.h"

namespace flox::testing {
namespace {

using platform::Access;
using platform::DevicePath;
using platform::IoResult;
using platform::kInvalidHandle;
namespace win32 = platform::win32;
namespace ioctl = platform::ioctl;

// Each drive is there for one situation: 0 answers normally, 1 is absent, 2 never answers command
// 0xEC, 3 refuses to open, 4 fails the bus-type query, and 20 has an empty route list yet still
// opens. Volume F spans drives 0 and 2, and the letter "e" is lower case on purpose, since the
// tests address it as E:. The expectations below repeat these numbers, so a changed sector count
// or bus type must be changed there too.
constexpr const char* kMachine = R"({
  "drives": [
    {"number": 0, "bus_type": 11, "model": "Varnex QX211 SATA 512GB", "serial": "ZERO",
     "sectors": 1000215216, "volumes": ["C", "e"]},
    {"number": 1, "present": false},
    {"number": 2, "model": "Varnex QX211 SATA 256GB", "serial": "HANGS", "faults": {"timeout": ["0xEC"]}},
    {"number": 3, "faults": {"open": true}},
    {"number": 4, "bus_type": 8, "faults": {"bus_query": true}},
    {"number": 20, "bus_type": 17, "routes": []}
  ],
  "scsi_ports": [{"port": 0}],
  "volumes": [{"letter": "D", "kind": "cdrom"}, {"letter": "F", "drives": [0, 2]},
              {"letter": "H", "kind": "no_media"}]
})";

class StorageStack : public ::testing::Test {
 protected:
  platform::IStorageStack& stack() { return fixture_.storage(); }
  // The cast reaches counters that the interface does not offer, such as openHandleCount and
  // pendingRequestCount. It holds only as long as the fixture's storage really is a
  // SimStorageStack.
  platform::sim::SimStorageStack& simStack() {
    return static_cast<platform::sim::SimStorageStack&>(fixture_.storage());
  }
  // GoogleTest builds a new fixture object for each test, so the virtual clock, the handles and
  // the drive traces start afresh. The tests rely on this when they compare the clock with
  // absolute values such as 7000.
  SimMachineFixture fixture_ {kMachine};
};

TEST(DevicePaths, NameDrivesPortsAndVolumesAndNothingElse) {
  using Kind = DevicePath::Kind;
  // The three fields are the kind, the number and the letter; whichever does not apply stays 0.
  // Prefix names match in any letter case, and a volume letter is folded to upper case, so "c:"
  // gives L'C'.
  EXPECT_EQ(platform::ParseDevicePath(L"\\\\.\\PhysicalDrive0"), (DevicePath {Kind::PhysicalDrive, 0, 0}));
  EXPECT_EQ(platform::ParseDevicePath(L"\\\\.\\PHYSICALDRIVE25"), (DevicePath {Kind::PhysicalDrive, 25, 0}));
  EXPECT_EQ(platform::ParseDevicePath(L"\\\\.\\Scsi2:"), (DevicePath {Kind::ScsiPort, 2, 0}));
  EXPECT_EQ(platform::ParseDevicePath(L"\\\\.\\c:"), (DevicePath {Kind::Volume, 0, L'C'}));
  // The entries each break the form in some way: no number, a sign, a leading zero, trailing text,
  // a number above the accepted range (256, and one too large for 32 bits), a missing or extra
  // character, or another prefix. The last path but one shows that nothing is normalised, so a
  // drive name followed by ".." is refused whole.
  for (const wchar_t* bad : {L"\\\\.\\PhysicalDrive", L"\\\\.\\PhysicalDrive-1", L"\\\\.\\PhysicalDrive01",
                             L"\\\\.\\PhysicalDrive1x", L"\\\\.\\PhysicalDrive256", L"\\\\.\\PhysicalDrive99999999999",
                             L"\\\\.\\Scsi2", L"\\\\.\\Scsi:", L"\\\\.\\Scsi+2:", L"\\\\.\\1:", L"\\\\.\\C:\\", L"C:",
                             L"\\\\?\\PhysicalDrive0", L"\\\\.\\PhysicalDrive0\\..\\PhysicalDrive1", L""}) {
    EXPECT_FALSE(platform::ParseDevicePath(bad)) << platform::WideToUtf8(bad);
  }
}

TEST_F(StorageStack, OpensFailAsWindowsDoesForMissingRefusingAndEmptyDevices) {
  // A drive that is absent and a number the machine never mentions give the same error. Volume H
  // exists but holds no medium, so it reports "not ready" instead of "not found".
  const struct {
    const wchar_t* path;
    std::uint32_t error;  // kSuccess: opens
  } cases[] = {
      {L"\\\\.\\PhysicalDrive0", win32::kSuccess},
      {L"\\\\.\\PhysicalDrive20", win32::kSuccess},
      {L"\\\\.\\PhysicalDrive1", win32::kFileNotFound},
      {L"\\\\.\\PhysicalDrive5", win32::kFileNotFound},
      {L"\\\\.\\PhysicalDrive3", win32::kAccessDenied},
      {L"\\\\.\\Scsi0:", win32::kSuccess},
      {L"\\\\.\\Scsi1:", win32::kFileNotFound},
      {L"\\\\.\\E:", win32::kSuccess},
      {L"\\\\.\\H:", win32::kNotReady},
      {L"\\\\.\\Z:", win32::kFileNotFound},
      {L"\\\\.\\Tape0", win32::kFileNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::WideToUtf8(c.path));
    OpenDevice device(stack(), c.path, Access::ReadOnly);
    EXPECT_EQ(device.valid(), c.error == win32::kSuccess);
    // The error is compared only after a failed open; the table's kSuccess merely says that the
    // handle must be valid.
    if (!device.valid()) {
      EXPECT_EQ(stack().LastError(), c.error);
    }
  }
  // Every OpenDevice above has left its scope by now, so a count other than zero would mean that a
  // close was missed or that a failed open kept a handle.
  EXPECT_EQ(simStack().openHandleCount(), 0u);
}

TEST_F(StorageStack, BufferChecksRefuseShortOrStaleRequestsWithoutWritingPastABuffer) {
  OpenDevice drive(stack(), L"\\\\.\\PhysicalDrive0");
  AtaCall call = IdentifyCall();
  // The output buffer must be smaller than the record for this case. The 0xEE fill makes even a
  // single written byte show up in the comparison below.
  std::vector<std::uint8_t> shortOut(40, 0xEE);
  auto record = AtaRecord(call);
  IoResult result = stack().DeviceIoControl(drive.get(), ioctl::kAtaPassThroughDirect, &record, sizeof record,
                                            shortOut.data(), 40, nullptr);
  EXPECT_EQ(result.lastError, win32::kInsufficientBuffer);
  EXPECT_EQ(shortOut, std::vector<std::uint8_t>(40, 0xEE));

  // Now both buffer sizes are right and only the record's own Length field disagrees, which gives
  // a different error from a short output buffer.
  record.Length = 40;
  result = stack().DeviceIoControl(drive.get(), ioctl::kAtaPassThroughDirect, &record, sizeof record, &record,
                                   sizeof record, nullptr);
  EXPECT_EQ(result.lastError, win32::kInvalidParameter);

  // The pass-through needs write access, so a handle opened read-only is refused although the
  // request itself is well formed.
  OpenDevice readOnly(stack(), L"\\\\.\\PhysicalDrive0", Access::ReadOnly);
  EXPECT_EQ(SendAta(stack(), readOnly.get(), call).io.lastError, win32::kAccessDenied);

  // Opened by hand because the handle has to be used after its close; an OpenDevice would close it
  // a second time at the end of the test.
  const platform::Handle stale = stack().Open(L"\\\\.\\PhysicalDrive0", Access::ReadWrite, false);
  stack().Close(stale);
  EXPECT_EQ(SendAta(stack(), stale, call).io.lastError, win32::kInvalidHandle);

  std::vector<std::uint8_t> protocol(80 + 64 + 4096, 0);
  result = stack().DeviceIoControl(drive.get(), ioctl::kStorageProtocolCommand, protocol.data(),
                                   static_cast<std::uint32_t>(protocol.size()), protocol.data(),
                                   static_cast<std::uint32_t>(protocol.size()), nullptr);
  EXPECT_EQ(result.lastError, win32::kNotSupported) << "no NVMe drive answers yet";
  // An empty trace proves that the refused calls above were stopped before any command reached the
  // drive.
  EXPECT_TRUE(fixture_.machine().Drive(0)->trace().empty());
}

TEST_F(StorageStack, AHungCommandOnASynchronousCallTimesOutOnTheVirtualClock) {
  OpenDevice drive(stack(), L"\\\\.\\PhysicalDrive2");
  AtaCall call = IdentifyCall();
  // The seven seconds given here are what the clock must show after the call: 7 * 1000 = 7000 ms.
  // No real time has to pass.
  auto record = AtaRecord(call, 7);
  const auto before = record;
  const IoResult result = stack().DeviceIoControl(drive.get(), ioctl::kAtaPassThroughDirect, &record, sizeof record,
                                                  &record, sizeof record, nullptr);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.lastError, win32::kSemTimeout);
  EXPECT_EQ(fixture_.machine().clockMilliseconds(), 7000u);
  // A command that timed out must leave both the record and the data alone. The data buffer starts
  // as 512 zero bytes, so zeros afterwards mean that nothing was written.
  EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
  EXPECT_EQ(call.data, std::vector<std::uint8_t>(512, 0));

  AtaCall viaSat = IdentifyCall();
  auto request = SatRequest(viaSat);
  // The SAT request's default of 10 seconds is cut to 3, and the clock runs on from the first
  // timeout: 7000 + 3000 = 10000.
  request.Sptd.TimeOutValue = 3;
  EXPECT_EQ(SendSat(stack(), drive.get(), request).lastError, win32::kSemTimeout);
  EXPECT_EQ(fixture_.machine().clockMilliseconds(), 10000u);
}

TEST_F(StorageStack, AHungOverlappedCommandIsPendingUntilCancelledAndEachWaitTimesOut) {
  OpenDevice drive(stack(), L"\\\\.\\PhysicalDrive2", Access::ReadWrite, true);
  AtaCall call = IdentifyCall();
  auto record = AtaRecord(call);
  platform::Overlapped overlapped;
  const IoResult result = stack().DeviceIoControl(drive.get(), ioctl::kAtaPassThroughDirect, &record, sizeof record,
                                                  &record, sizeof record, &overlapped);
  EXPECT_EQ(result.lastError, win32::kIoPending);
  EXPECT_TRUE(overlapped.pending);

  std::uint32_t bytes = 99;
  std::uint32_t error = 0;
  // A wait that times out does not end the request. Both waits add to the clock, 10000 + 500 =
  // 10500, and the request is still counted as pending even though the record's own timeout of 10
  // seconds has passed.
  EXPECT_EQ(stack().Wait(drive.get(), overlapped, 10000, bytes, error), platform::WaitResult::TimedOut);
  EXPECT_EQ(stack().Wait(drive.get(), overlapped, 500, bytes, error), platform::WaitResult::TimedOut);
  EXPECT_EQ(fixture_.machine().clockMilliseconds(), 10500u);
  EXPECT_EQ(simStack().pendingRequestCount(), 1u);

  // Only the cancel takes the request off the pending list. After it, waiting on the same
  // Overlapped reports Failed, not TimedOut, because nothing is left to wait for.
  stack().CancelAndWait(drive.get(), overlapped);
  EXPECT_FALSE(overlapped.pending);
  EXPECT_EQ(simStack().pendingRequestCount(), 0u);
  EXPECT_EQ(stack().Wait(drive.get(), overlapped, 10, bytes, error), platform::WaitResult::Failed);
  EXPECT_EQ(call.data, std::vector<std::uint8_t>(512, 0)) << "a cancelled request never wrote";

  // The same record and Overlapped can be submitted again once the earlier request has been
  // cancelled.
  stack().DeviceIoControl(drive.get(), ioctl::kAtaPassThroughDirect, &record, sizeof record, &record, sizeof record,
                          &overlapped);
  EXPECT_EQ(simStack().pendingRequestCount(), 1u);
}

// The inner block makes OpenDevice's destructor run before the last check. The ASSERT inside it
// makes sure that a request was pending at all, as otherwise the final zero would prove nothing.
TEST_F(StorageStack, ClosingAHandleEndsItsPendingRequests) {
  {
    OpenDevice drive(stack(), L"\\\\.\\PhysicalDrive2", Access::ReadWrite, true);
    AtaCall call = IdentifyCall();
    auto record = AtaRecord(call);
    platform::Overlapped overlapped;
    stack().DeviceIoControl(drive.get(), ioctl::kAtaPassThroughDirect, &record, sizeof record, &record, sizeof record,
                            &overlapped);
    ASSERT_EQ(simStack().pendingRequestCount(), 1u);
  }
  EXPECT_EQ(simStack().pendingRequestCount(), 0u);
}

TEST_F(StorageStack, TheBusTypeQueryAnswersAtOffset28OrFailsWhereTheMachineSaysSo) {
  const auto query = [&](const wchar_t* path, std::uint32_t property, std::uint32_t outSize,
                         std::vector<std::uint8_t>& out) {
    OpenDevice drive(stack(), path);
    platform::wire::StoragePropertyQuery request {property, 0, {}};
    // The buffer is 256 bytes whatever outSize claims, so a write beyond the claimed size lands on
    // 0xEE bytes that the caller can inspect.
    out.assign(256, 0xEE);
    return stack().DeviceIoControl(drive.get(), ioctl::kStorageQueryProperty, &request, sizeof request, out.data(),
                                   outSize, nullptr);
  };
  std::vector<std::uint8_t> out;
  ASSERT_TRUE(query(L"\\\\.\\PhysicalDrive0", 0, 256, out).ok);
  // The bus type is a 32-bit little-endian value: 11 sits in byte 28 and the three bytes above it
  // must be zero, not leftover fill.
  EXPECT_EQ(out[28], 11);
  EXPECT_EQ(out[29] | out[30] | out[31], 0);
  ASSERT_TRUE(query(L"\\\\.\\PhysicalDrive20", 0, 256, out).ok);
  EXPECT_EQ(out[28], 17);

  // A short output buffer is no error for this query. With 8 bytes offered, 8 are returned and
  // byte 8 still holds the fill.
  const IoResult headerOnly = query(L"\\\\.\\PhysicalDrive0", 0, 8, out);
  EXPECT_TRUE(headerOnly.ok);
  EXPECT_EQ(headerOnly.bytesReturned, 8u);
  EXPECT_EQ(out[8], 0xEE);

  // Drive 4 does have a bus type, but its fault entry wins and the query fails.
  EXPECT_EQ(query(L"\\\\.\\PhysicalDrive4", 0, 256, out).lastError, win32::kIoDevice);
  EXPECT_EQ(query(L"\\\\.\\PhysicalDrive0", 49, 256, out).lastError, win32::kNotSupported);
}

TEST_F(StorageStack, GeometryGivesTheDiskSizeAtOffset24) {
  OpenDevice drive(stack(), L"\\\\.\\PhysicalDrive0");
  std::vector<std::uint8_t> out(40, 0);
  ASSERT_TRUE(
      stack().DeviceIoControl(drive.get(), ioctl::kDiskGetDriveGeometryEx, nullptr, 0, out.data(), 40, nullptr).ok);
  // The size is copied out because the byte buffer gives no typed access to it. 1000215216 sectors
  // * 512 bytes = 512110190592.
  std::int64_t size = 0;
  std::memcpy(&size, out.data() + 24, sizeof size);
  EXPECT_EQ(size, 512110190592);
  // 24 bytes end exactly where the size field begins. Unlike the bus-type query, this request then
  // fails instead of returning a shortened answer.
  EXPECT_EQ(stack()
                .DeviceIoControl(drive.get(), ioctl::kDiskGetDriveGeometryEx, nullptr, 0, out.data(), 24, nullptr)
                .lastError,
            win32::kInsufficientBuffer);
}

TEST_F(StorageStack, VolumesListTheirLettersAndOneExtentOrFail) {
  // The length is given because the text contains NUL characters that would otherwise end it
  // early: five entries of letter, colon, backslash and NUL make 20. The letters come sorted and
  // in upper case, and H is listed even without a medium.
  EXPECT_EQ(stack().LogicalDriveStrings(), std::wstring(L"C:\\\0D:\\\0E:\\\0F:\\\0H:\\\0", 20));
  const auto extents = [&](const wchar_t* path, platform::wire::VolumeDiskExtents& out) {
    OpenDevice volume(stack(), path, Access::ReadOnly);
    // Clearing the output first ensures that the fields checked afterwards were not left by the
    // previous volume.
    out = {};
    return stack().DeviceIoControl(volume.get(), ioctl::kVolumeGetVolumeDiskExtents, nullptr, 0, &out, sizeof out,
                                   nullptr);
  };
  platform::wire::VolumeDiskExtents out {};
  ASSERT_TRUE(extents(L"\\\\.\\E:", out).ok);
  EXPECT_EQ(out.NumberOfDiskExtents, 1u);
  EXPECT_EQ(out.DiskNumber, 0u);

  EXPECT_FALSE(extents(L"\\\\.\\F:", out).ok) << "a volume over two drives does not fit one extent";
  // The call fails, yet the number of extents is still reported: 2, for drives 0 and 2.
  EXPECT_EQ(out.NumberOfDiskExtents, 2u);
  EXPECT_EQ(out.DiskNumber, 0u) << "nothing beyond the count is filled in";
  EXPECT_EQ(extents(L"\\\\.\\D:", out).lastError, win32::kInvalidFunction) << "a CD drive has no disk extents";
}

}  // namespace
}  // namespace flox::testing
