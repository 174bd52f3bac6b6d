// Opening drives and the control codes that are not pass-through.
#include <cerrno>

#include "platform/linux/StackOnWorkstation.h"
#include "platform/wire/DiskExtents.h"
#include "platform/wire/StorageQuery.h"

namespace flox::platform::linux_ {
namespace {

using testing::kReadWrite;
using testing::StackOnWorkstation;

using LinuxStack = StackOnWorkstation;

// The number selects the entry of the drive map, so 0 is sdb and 8 is nvme10n1. The prefix is
// matched without regard to case, and the access asked for decides the open flags.
TEST_F(LinuxStack, PhysicalDriveNumbersOpenTheMappedDeviceNode) {
  calls_.ExpectOpen("/dev/sdb", kReadWrite, 3);
  calls_.ExpectOpen("/dev/nvme10n1", O_RDONLY | O_NONBLOCK | O_CLOEXEC, 4);
  calls_.ExpectClose(3);
  calls_.ExpectClose(4);
  const Handle first = stack_.Open(L"\\\\.\\PhysicalDrive0", Access::ReadWrite, false);
  const Handle second = stack_.Open(L"\\\\.\\PHYSICALDRIVE8", Access::ReadOnly, true);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(second, 4);
  stack_.Close(first);
  stack_.Close(second);
  stack_.Close(second);  // closed once only
}

TEST_F(LinuxStack, PathsWithoutADiskBehindThemFailAsNotFoundWithoutTouchingTheKernel) {
  // The map holds drives 0 to 9, so 10 is the first number past the end. The number must be plain
  // decimal digits up to the end of the path: a sign, a leading zero, a trailing letter or no
  // digit at all is refused, as are paths of other kinds.
  for (const wchar_t* path : {L"\\\\.\\PhysicalDrive10", L"\\\\.\\PhysicalDrive-1", L"\\\\.\\PhysicalDrive01",
                              L"\\\\.\\PhysicalDrive1x", L"\\\\.\\PhysicalDrive", L"\\\\.\\Scsi0:", L"\\\\.\\C:"}) {
    EXPECT_EQ(stack_.Open(path, Access::ReadWrite, false), kInvalidHandle) << path;
    EXPECT_EQ(stack_.LastError(), win32::kFileNotFound) << path;
  }
  EXPECT_TRUE(stack_.LogicalDriveStrings().empty());
}

TEST_F(LinuxStack, AFailedOpenTellsWhyInWindowsNumbering) {
  // EPERM and EACCES become one code, as do ENOENT and ENXIO, so a caller cannot tell the members
  // of a pair apart.
  const struct {
    int error;
    std::uint32_t lastError;
  } cases[] = {{EACCES, win32::kAccessDenied}, {EPERM, win32::kAccessDenied}, {ENOENT, win32::kFileNotFound},
               {ENXIO, win32::kFileNotFound},  {ENOMEDIUM, win32::kNotReady}, {EIO, win32::kIoDevice}};
  for (const auto& c : cases) {
    // The script passes a failure as a negative errno, the stack reports it through LastError.
    calls_.ExpectOpen("/dev/sda", kReadWrite, -c.error);
    EXPECT_EQ(stack_.Open(L"\\\\.\\PhysicalDrive1", Access::ReadWrite, true), kInvalidHandle);
    EXPECT_EQ(stack_.LastError(), c.lastError) << "errno " << c.error;
  }
}

TEST_F(LinuxStack, TheStoragePropertyQueryReportsTheBusTypeFromSysfs) {
  const struct {
    int drive;
    const char* node;
    std::uint32_t busType;
  } cases[] = {
      {1, "/dev/sda", wire::bus::kSata}, {2, "/dev/sdd", wire::bus::kRaid}, {7, "/dev/nvme2n1", wire::bus::kNvme}};
  for (const auto& c : cases) {
    const Handle handle = OpenDrive(c.drive, c.node);
    wire::StoragePropertyQuery query {};
    std::uint8_t out[256] {};
    Overlapped overlapped;
    // The bus type is already known from the drive map, so no system call is scripted and the call
    // completes at once, even with an overlapped record.
    const IoResult result = stack_.DeviceIoControl(handle, ioctl::kStorageQueryProperty, &query, sizeof(query), out,
                                                   sizeof(out), &overlapped);
    ASSERT_TRUE(result.ok) << c.node;
    EXPECT_FALSE(overlapped.pending);
    EXPECT_EQ(result.bytesReturned, 40u);
    EXPECT_EQ(out[28], c.busType) << c.node;  // BusType, little-endian
    EXPECT_EQ(out[0], 40);                    // Version
    calls_.ExpectClose(kFd);
    stack_.Close(handle);
  }
}

// On an NVMe namespace the in-box NVMe driver's requests are carried (see the NVMe tests);
// properties and requests of the RAID and RST drivers, or of no driver, are not.
TEST_F(LinuxStack, OtherPropertiesAndRequestsOfOtherDriversAreNotSupported) {
  const Handle handle = OpenDrive(7, "/dev/nvme2n1");
  std::uint8_t buffer[4264] {};
  // The low byte of the property id, which comes first in the query.
  buffer[0] = 49;  // a protocol-specific property
  const std::uint32_t codes[] = {ioctl::kStorageQueryProperty, ioctl::kScsiMiniport, ioctl::kStorageProtocolCommand};
  for (const std::uint32_t code : codes) {
    const IoResult result =
        stack_.DeviceIoControl(handle, code, buffer, sizeof(buffer), buffer, sizeof(buffer), nullptr);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.lastError, win32::kNotSupported) << std::hex << code;
  }
  // A code the stack does not know gives a different error from one it knows but cannot carry out
  // on this drive.
  const IoResult unknown = stack_.DeviceIoControl(handle, 0x00012345, buffer, 8, buffer, 8, nullptr);
  EXPECT_EQ(unknown.lastError, win32::kInvalidFunction);
  // Handle 99 was never opened. The property in the buffer is still the unsupported one, so the
  // answer shows that the handle is looked up first.
  const IoResult closed = stack_.DeviceIoControl(99, ioctl::kStorageQueryProperty, buffer, 12, buffer, 256, nullptr);
  EXPECT_EQ(closed.lastError, win32::kInvalidHandle);

  Overlapped overlapped;
  std::uint32_t bytes = 1;
  std::uint32_t error = 0;
  // No request was started with this overlapped record, so the wait fails at once instead of
  // timing out.
  EXPECT_EQ(stack_.Wait(handle, overlapped, 1000, bytes, error), WaitResult::Failed);
  calls_.ExpectClose(kFd);
  stack_.Close(handle);
}

TEST_F(LinuxStack, TheGeometryRequestGivesTheBlockDevicesSize) {
  const Handle handle = OpenDrive(1, "/dev/sda");
  // Answers for two calls: the first reads size and block size, the second fails on the size and
  // must not go on to ask for the block size.
  calls_.ExpectBlockDeviceSize(kFd, 0, 512'110'190'592);
  calls_.ExpectLogicalBlockSize(kFd, 0, 512);
  calls_.ExpectBlockDeviceSize(kFd, -EIO, 0);
  wire::DiskGeometryEx geometry {};
  const IoResult result =
      stack_.DeviceIoControl(handle, ioctl::kDiskGetDriveGeometryEx, nullptr, 0, &geometry, sizeof(geometry), nullptr);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(geometry.DiskSize, 512'110'190'592);
  EXPECT_EQ(geometry.BytesPerSector, 512u);

  const IoResult failed =
      stack_.DeviceIoControl(handle, ioctl::kDiskGetDriveGeometryEx, nullptr, 0, &geometry, sizeof(geometry), nullptr);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.lastError, win32::kIoDevice);
  calls_.ExpectClose(kFd);
  stack_.Close(handle);
}

}  // namespace
}  // namespace flox::platform::linux_
