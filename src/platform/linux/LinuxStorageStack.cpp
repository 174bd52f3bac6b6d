/*
 * Answers Windows-style storage calls with Linux system calls. Open turns a drive path into a
 * descriptor and records it in open_; DeviceIoControl looks the handle up there and passes the
 * control code to the NVMe functions, to SG_IO or to block-device queries. Failures come back as
 * Win32 error codes in the IoResult. An SG_IO request that timed out can be entered in timedOut_,
 * where Wait and CancelAndWait find it by its id. One mutex guards both tables and is released
 * before a request or a close goes to the kernel.
 */
#include "platform/linux/LinuxStorageStack.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <limits>
#include <utility>

#include "platform/DevicePath.h"
#include "platform/linux/ErrnoToWin32.h"
#include "platform/linux/NvmeRequests.h"
#include "platform/linux/SgIo.h"
#include "platform/wire/Ata.h"
#include "platform/wire/DiskExtents.h"
#include "platform/wire/Scsi.h"
#include "platform/wire/StorageQuery.h"

namespace flox::platform::linux_ {
namespace {

IoResult Failed(std::uint32_t error) { return {false, 0, error}; }

}  // namespace

LinuxStorageStack::LinuxStorageStack(ISystemCalls& calls, const DriveMap& drives) : calls_(calls), drives_(drives) {}

Handle LinuxStorageStack::Open(std::wstring_view devicePath, Access access, bool overlapped) {
  lastError_.Set(win32::kSuccess);
  const std::optional<int> number = PhysicalDriveNumberOf(devicePath);
  // A path that names no physical drive and a number absent from the current map both end as file
  // not found, before any system call.
  const DriveEntry* drive = number ? drives_.Find(*number) : nullptr;
  if (drive == nullptr) {
    lastError_.Set(win32::kFileNotFound);
    return kInvalidHandle;
  }
  const int mode = access == Access::ReadOnly ? O_RDONLY : O_RDWR;
  // O_CLOEXEC keeps the descriptor out of programs this process starts. A negative answer is the
  // negated errno, so -13 reaches the conversion as 13 (EACCES).
  const int fd = calls_.Open(drive->deviceNode, mode | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    lastError_.Set(Win32ErrorFromErrno(-fd));
    return kInvalidHandle;
  }
  const std::lock_guard lock(mutex_);
  // Stores a copy of the map's entry, because the map may be read again while this handle is still
  // open.
  open_[fd] = {*drive, overlapped};
  return fd;
}

void LinuxStorageStack::Close(Handle handle) {
  {
    const std::lock_guard lock(mutex_);
    // The kernel reuses descriptor numbers, so a time-out left here could be taken for one of a
    // later handle with the same number.
    std::erase_if(timedOut_, [&](const auto& request) { return request.second == handle; });
    // The entry goes before the descriptor is closed: once closed, its number may come back from
    // another thread's Open, whose new entry would then be erased. An unknown or already closed
    // handle stops here, so no descriptor is closed twice.
    if (open_.erase(handle) == 0) return;
  }
  calls_.Close(static_cast<int>(handle));
}

IoResult LinuxStorageStack::DeviceIoControl(Handle handle, std::uint32_t controlCode, void* inBuffer,
                                            std::uint32_t inSize, void* outBuffer, std::uint32_t outSize,
                                            Overlapped* overlapped) {
  std::string refusal;
  const IoResult result = Control(handle, controlCode, inBuffer, inSize, outBuffer, outSize, overlapped, refusal);
  // Set after each request, even when empty, so that a refusal from an earlier request of this
  // thread does not linger.
  lastRefusal_.Set(std::move(refusal));
  return result;
}

IoResult LinuxStorageStack::Control(Handle handle, std::uint32_t controlCode, void* inBuffer, std::uint32_t inSize,
                                    void* outBuffer, std::uint32_t outSize, Overlapped* overlapped,
                                    std::string& refusal) {
  // Cleared first, so that a record used for an earlier request does not still look pending when
  // this one fails early.
  if (overlapped != nullptr) overlapped->pending = false;
  OpenDrive opened;
  {
    // A copy, so that no lock is held across the request.
    const std::lock_guard lock(mutex_);
    const auto found = open_.find(handle);
    if (found == open_.end()) return Failed(win32::kInvalidHandle);
    opened = found->second;
  }
  const int fd = static_cast<int>(handle);
  const DriveEntry& drive = opened.drive;
  IoResult result;
  switch (controlCode) {
    case ioctl::kStorageQueryProperty: return QueryProperty(drive, inBuffer, inSize, outBuffer, outSize, refusal);
    case ioctl::kStorageProtocolCommand:
      // The NVMe functions read the request and write the answer in one buffer, so both pointers
      // must be the same. An empty controllerNode means there is no NVMe controller to ask.
      if (drive.controllerNode.empty() || inBuffer != outBuffer) return Failed(win32::kNotSupported);
      return NvmeProtocolCommand(calls_, drive, inBuffer, inSize, outSize, refusal);
    case ioctl::kScsiMiniport:
      // The in-box driver's firmware requests; CSMI and the RST driver do not exist here.
      if (drive.controllerNode.empty() || inBuffer != outBuffer) return Failed(win32::kNotSupported);
      return NvmeFirmwareRequest(calls_, drive, inBuffer, inSize, outSize, refusal);
    case ioctl::kDiskGetDriveGeometryEx: return DriveGeometry(fd, outBuffer, outSize);
    case ioctl::kAtaPassThroughDirect: result = AtaPassThrough(fd, drive, inBuffer, inSize, outBuffer, outSize); break;
    case ioctl::kScsiPassThroughDirect:
      result = ScsiPassThrough(fd, drive, inBuffer, inSize, outBuffer, outSize);
      break;
    default: return Failed(win32::kInvalidFunction);
  }
  // Only the two pass-through cases get this far; the others have returned. The time-out becomes a
  // pending request only if the caller gave a record and opened the handle for overlapped I/O,
  // otherwise it stays a plain failure.
  const bool timedOut = !result.ok && result.lastError == win32::kSemTimeout;
  if (timedOut && overlapped != nullptr && opened.overlapped) return TimedOut(handle, *overlapped);
  return result;
}

IoResult LinuxStorageStack::TimedOut(Handle handle, Overlapped& overlapped) {
  const std::lock_guard lock(mutex_);
  // Ids count up and are not handed out again, so a record that was already cancelled cannot match
  // a newer request.
  const std::uint64_t request = nextRequest_++;
  timedOut_.emplace(request, handle);
  overlapped.request = request;
  overlapped.pending = true;
  return Failed(win32::kIoPending);
}

IoResult LinuxStorageStack::QueryProperty(const DriveEntry& drive, const void* in, std::uint32_t inSize, void* out,
                                          std::uint32_t outSize, std::string& refusal) {
  constexpr std::uint32_t kStorageDeviceProperty = 0;
  constexpr std::uint32_t kPropertyStandardQuery = 0;
  constexpr std::uint32_t kDescriptorHeader = 8;  // Version and Size
  wire::StoragePropertyQuery query {};
  // The fixed part of the query is enough; whatever the caller leaves out after it stays zero in
  // the local copy.
  if (in == nullptr || inSize < offsetof(wire::StoragePropertyQuery, AdditionalParameters)) {
    return Failed(win32::kInvalidParameter);
  }
  std::memcpy(&query, in, std::min<std::size_t>(inSize, sizeof(query)));
  // The device property is answered from the drive map for NVMe drives too; their other properties
  // go to the controller.
  if (query.PropertyId != kStorageDeviceProperty && !drive.controllerNode.empty()) {
    return NvmeQueryProperty(calls_, drive, query.PropertyId, in, inSize, out, outSize, refusal);
  }
  if (query.PropertyId != kStorageDeviceProperty || query.QueryType != kPropertyStandardQuery) {
    return Failed(win32::kNotSupported);
  }
  if (out == nullptr || outSize < kDescriptorHeader) return Failed(win32::kInsufficientBuffer);

  wire::StorageDeviceDescriptor descriptor {};
  descriptor.Version = sizeof(descriptor);
  descriptor.Size = sizeof(descriptor);
  descriptor.BusType = drive.busType;
  // A short buffer gets as much as fits. With 8 bytes the caller receives Version and Size, and
  // can learn from Size how much to ask for.
  const std::uint32_t bytes = std::min<std::uint32_t>(outSize, sizeof(descriptor));
  std::memcpy(out, &descriptor, bytes);
  return {true, bytes, win32::kSuccess};
}

IoResult LinuxStorageStack::DriveGeometry(int fd, void* out, std::uint32_t outSize) {
  // Counts the fields before Data; nothing from Data onwards is written, and a buffer that ends
  // there is large enough.
  constexpr std::uint32_t kBytes = offsetof(wire::DiskGeometryEx, Data);
  if (out == nullptr || outSize < kBytes) return Failed(win32::kInsufficientBuffer);
  std::uint64_t size = 0;
  std::uint32_t blockSize = 0;
  if (const int error = calls_.BlockDeviceSize(fd, size); error < 0) {
    return Failed(Win32ErrorFromErrno(-error));
  }
  // A block size of 0 is treated as an I/O error because the cylinder count below divides by it.
  if (const int error = calls_.LogicalBlockSize(fd, blockSize); error < 0 || blockSize == 0) {
    return Failed(error < 0 ? Win32ErrorFromErrno(-error) : win32::kIoDevice);
  }
  // The same made-up cylinders of 255 heads and 63 sectors that Windows shows for disks
  // that have no geometry of their own.
  constexpr std::uint32_t kFixedMedia = 12;
  wire::DiskGeometryEx geometry {};
  geometry.MediaType = kFixedMedia;
  geometry.TracksPerCylinder = 255;
  geometry.SectorsPerTrack = 63;
  geometry.BytesPerSector = blockSize;
  // Whole cylinders only: with 512-byte blocks one holds 255 * 63 * 512 = 8225280 bytes, so a disk
  // of 500107862016 bytes shows 60801 and the rest is dropped. DiskSize keeps the exact size.
  geometry.Cylinders = static_cast<std::int64_t>(size / (255ull * 63ull * blockSize));
  // DiskSize is signed, so a size beyond its range is held at the maximum instead of turning
  // negative.
  geometry.DiskSize = static_cast<std::int64_t>(
      std::min<std::uint64_t>(size, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
  std::memcpy(out, &geometry, kBytes);
  return {true, kBytes, win32::kSuccess};
}

IoResult LinuxStorageStack::AtaPassThrough(int fd, const DriveEntry& drive, const void* in, std::uint32_t inSize,
                                           void* out, std::uint32_t outSize) {
  constexpr std::uint32_t kSize = sizeof(wire::AtaPassThroughDirect);
  // Both buffers must hold a full record, because the record also carries the result back.
  if (in == nullptr || out == nullptr || inSize < kSize || outSize < kSize) {
    return Failed(win32::kInvalidParameter);
  }
  wire::AtaPassThroughDirect record {};
  std::memcpy(&record, in, kSize);
  SgRequest request;
  // A nonzero answer is the Win32 error for a request that cannot be sent; zero means request is
  // ready for SG_IO.
  if (const std::uint32_t refused = BuildAtaRequest(record, drive.maxTransferBytes, request)) {
    return Failed(refused);
  }
  if (const int error = calls_.SgIo(fd, request.header); error < 0) {
    return Failed(Win32ErrorFromErrno(-error));
  }
  const IoResult result = FinishAtaRequest(request, record);
  // On failure the caller's output record stays untouched.
  if (result.ok) std::memcpy(out, &record, kSize);
  return result;
}

IoResult LinuxStorageStack::ScsiPassThrough(int fd, const DriveEntry& drive, const void* in, std::uint32_t inSize,
                                            void* out, std::uint32_t outSize) {
  constexpr std::uint32_t kSize = sizeof(wire::ScsiPassThroughDirect);
  if (in == nullptr || out == nullptr || inSize < kSize) return Failed(win32::kInvalidParameter);
  wire::ScsiPassThroughDirect sptd {};
  std::memcpy(&sptd, in, kSize);
  SgRequest request;
  // The output size is not checked above but handed over here, since the answer is written
  // straight into out by FinishScsiRequest.
  if (const std::uint32_t refused = BuildScsiRequest(sptd, outSize, drive.maxTransferBytes, request)) {
    return Failed(refused);
  }
  if (const int error = calls_.SgIo(fd, request.header); error < 0) {
    return Failed(Win32ErrorFromErrno(-error));
  }
  return FinishScsiRequest(request, sptd, static_cast<std::uint8_t*>(out));
}

WaitResult LinuxStorageStack::Wait(Handle handle, Overlapped& overlapped, std::uint32_t, std::uint32_t& bytesReturned,
                                   std::uint32_t& lastError) {
  // The kernel already waited the request's own timeout before it gave up.
  bytesReturned = 0;
  const std::lock_guard lock(mutex_);
  const auto found = timedOut_.find(overlapped.request);
  // The record must still be pending and its id must belong to this handle. The entry stays in the
  // table, so waiting again reports the time-out again until CancelAndWait or Close removes it.
  if (!overlapped.pending || found == timedOut_.end() || found->second != handle) {
    lastError = win32::kInvalidParameter;
    return WaitResult::Failed;
  }
  return WaitResult::TimedOut;
}

void LinuxStorageStack::CancelAndWait(Handle handle, Overlapped& overlapped) {
  const std::lock_guard lock(mutex_);
  const auto found = timedOut_.find(overlapped.request);
  // An id that belongs to another handle is left alone. There is nothing to cancel in the kernel,
  // because SG_IO had returned before the request was entered.
  if (found != timedOut_.end() && found->second == handle) timedOut_.erase(found);
  overlapped.pending = false;
}

// Holds the outcome of this thread's last Open; the errors of control requests travel in their
// IoResult instead.
std::uint32_t LinuxStorageStack::LastError() const { return lastError_.Get(); }

std::string LinuxStorageStack::LastRefusal() const { return lastRefusal_.Get(); }

std::wstring LinuxStorageStack::LogicalDriveStrings() { return {}; }

}  // namespace flox::platform::linux_
