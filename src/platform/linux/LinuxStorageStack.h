#pragma once
// The storage stack on Linux: "\\.\PhysicalDrive<N>" is the whole disk the drive map
// numbers N, opened through its /dev node; the control codes the system sends become
// SG_IO requests, block-device requests and sysfs reads.
//
// - IOCTL_STORAGE_QUERY_PROPERTY (device property, standard query): a device descriptor
//   whose BusType comes from sysfs; other properties are not supported.
// - IOCTL_DISK_GET_DRIVE_GEOMETRY_EX: DiskSize from the block device.
// - IOCTL_ATA_PASS_THROUGH_DIRECT and IOCTL_SCSI_PASS_THROUGH_DIRECT: SG_IO (SgIo.h).
// - On an NVMe namespace, the in-box NVMe driver's requests (the protocol-specific and
//   adapter property queries, IOCTL_STORAGE_PROTOCOL_COMMAND, the miniport firmware
//   requests) become NVMe admin commands on its controller node (NvmeRequests.h).
// - CSMI and Intel RST requests: not supported. SCSI ports ("\\.\Scsi%d:") and drive
//   letters do not exist here; a drive behind RST shows as an ordinary NVMe controller.
//
// Every call completes before it returns: SG_IO blocks with the request's own timeout. A
// request the kernel timed out (host status DID_TIME_OUT, driver status DRIVER_TIMEOUT or
// ETIMEDOUT from the ioctl) answers as Windows answers a request that does not complete
// in time: on a handle opened for overlapped I/O with an overlapped record it is pending
// (ERROR_IO_PENDING), the next Wait reports the time-out and CancelAndWait ends it (the
// kernel let go of the buffers when SG_IO returned); without one the call fails with
// ERROR_SEM_TIMEOUT. Nothing else is ever pending.
//
// Several threads may call at once on different handles: the handle tables are kept under
// a lock that is never held across a system call to a drive, and the last error is the
// calling thread's, as on Windows.
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/PerThreadValue.h"
#include "platform/StorageStack.h"
#include "platform/linux/DriveMap.h"
#include "platform/linux/SystemCalls.h"

namespace flox::platform::linux_ {

class LinuxStorageStack final : public IStorageStack {
 public:
  // The map is the machine's; it must outlive the stack and may be read again between
  // scans (handles keep the drive they were opened for).
  LinuxStorageStack(ISystemCalls& calls, const DriveMap& drives);

  Handle Open(std::wstring_view devicePath, Access access, bool overlapped) override;
  void Close(Handle handle) override;
  IoResult DeviceIoControl(Handle handle, std::uint32_t controlCode, void* inBuffer, std::uint32_t inSize,
                           void* outBuffer, std::uint32_t outSize, Overlapped* overlapped) override;
  WaitResult Wait(Handle handle, Overlapped& overlapped, std::uint32_t milliseconds, std::uint32_t& bytesReturned,
                  std::uint32_t& lastError) override;
  void CancelAndWait(Handle handle, Overlapped& overlapped) override;
  std::uint32_t LastError() const override;
  // Why the kernel refused an NVMe admin command of this thread's last request (NvmeRequests.h).
  std::string LastRefusal() const override;
  std::wstring LogicalDriveStrings() override;

 private:
  // DeviceIoControl; refusal receives the kernel's account of a refused NVMe admin command.
  IoResult Control(Handle handle, std::uint32_t controlCode, void* inBuffer, std::uint32_t inSize, void* outBuffer,
                   std::uint32_t outSize, Overlapped* overlapped, std::string& refusal);
  IoResult QueryProperty(const DriveEntry& drive, const void* in, std::uint32_t inSize, void* out,
                         std::uint32_t outSize, std::string& refusal);
  IoResult DriveGeometry(int fd, void* out, std::uint32_t outSize);
  IoResult AtaPassThrough(int fd, const DriveEntry& drive, const void* in, std::uint32_t inSize, void* out,
                          std::uint32_t outSize);
  IoResult ScsiPassThrough(int fd, const DriveEntry& drive, const void* in, std::uint32_t inSize, void* out,
                           std::uint32_t outSize);

  struct OpenDrive {
    DriveEntry drive;
    bool overlapped = false;
  };

  IoResult TimedOut(Handle handle, Overlapped& overlapped);

  ISystemCalls& calls_;
  const DriveMap& drives_;
  std::mutex mutex_;                          // the tables below
  std::map<Handle, OpenDrive> open_;          // handle (the descriptor) → the drive behind it
  std::map<std::uint64_t, Handle> timedOut_;  // requests answered pending, by id
  std::uint64_t nextRequest_ = 1;
  PerThreadValue<std::uint32_t> lastError_ {win32::kSuccess};
  PerThreadValue<std::string> lastRefusal_;
};

}  // namespace flox::platform::linux_
