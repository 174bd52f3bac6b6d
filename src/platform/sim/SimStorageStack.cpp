/*
 * Answers device opens and control codes as the Windows storage stack would, with the drives,
 * ports and volumes of machine_ behind them. Open checks a path and hands out a handle;
 * DeviceIoControl looks that handle up and dispatches on the kind of path, then on the control
 * code, to a handler that validates the caller's record before it uses it. A request the device
 * never answers ends in Hang, which either parks it in pending_ for Wait and CancelAndWait or lets
 * the timeout pass at once. mutex_ guards the handle and request tables and is not held while a
 * drive runs or the clock moves.
 */
#include "platform/sim/SimStorageStack.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/sim/SimMachine.h"
#include "platform/sim/SimNvmeDrivers.h"
#include "platform/sim/SimSatLayer.h"
#include "platform/wire/Ata.h"
#include "platform/wire/DiskExtents.h"
#include "platform/wire/LittleEndian.h"
#include "platform/wire/Nvme.h"
#include "platform/wire/Scsi.h"
#include "platform/wire/StorageQuery.h"

namespace flox::platform::sim {
namespace {

constexpr std::uint32_t kErrorMoreData = 234;
// 1 MiB, or 2048 sectors of 512 bytes, lies in front of the volume on each disk.
constexpr std::int64_t kFirstPartitionOffset = 1024 * 1024;
constexpr std::uint32_t kMediaTypeFixed = 12;

IoResult Fail(std::uint32_t error) { return {false, 0, error}; }
IoResult Succeed(std::uint32_t bytes) { return {true, bytes, win32::kSuccess}; }

// Checks the common preconditions of a request record passed in and out in place.
std::uint32_t RecordProblem(const void* in, std::uint32_t inSize, const void* out, std::uint32_t outSize,
                            std::size_t recordSize) {
  // Null pointers are reported before short buffers. Success is zero, so callers can test the
  // result directly as a condition.
  if (in == nullptr || out == nullptr) return win32::kInvalidParameter;
  if (inSize < recordSize || outSize < recordSize) return win32::kInsufficientBuffer;
  return win32::kSuccess;
}

// Adds a NUL-terminated text at the end and records where it starts. With 36 bytes present, the
// text ABC gets offset 36 and the buffer grows to 40. An empty text adds nothing and leaves its
// offset at 0, which tells the host that the field is absent.
void AppendText(std::vector<std::uint8_t>& bytes, std::uint32_t& offsetField, const std::string& text) {
  if (text.empty()) return;
  offsetField = static_cast<std::uint32_t>(bytes.size());
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.push_back(0);
}

}  // namespace

// Settles every refusal before a handle exists, so a failed open leaves no entry behind and only
// sets the last error. A successful open leaves the last error alone.
Handle SimStorageStack::Open(std::wstring_view devicePath, Access access, bool overlapped) {
  const std::optional<DevicePath> path = ParseDevicePath(devicePath);
  std::uint32_t error = win32::kSuccess;
  if (!path) {
    error = win32::kFileNotFound;
  } else if (path->kind == DevicePath::Kind::PhysicalDrive) {
    const SimPhysicalDrive* drive = machine_.FindDrive(path->number);
    // A drive that is known but not present looks exactly like one that does not exist; openFails
    // matters only for a drive that is there.
    if (drive == nullptr || !drive->present) error = win32::kFileNotFound;
    else if (drive->openFails) error = win32::kAccessDenied;
  } else if (path->kind == DevicePath::Kind::ScsiPort) {
    const SimCsmiPort* port = machine_.FindPort(path->number);
    if (port == nullptr) error = win32::kFileNotFound;
    else if (port->faults().openFails) error = win32::kAccessDenied;
  } else {
    const SimVolume* volume = machine_.FindVolume(path->letter);
    if (volume == nullptr) error = win32::kFileNotFound;
    else if (volume->kind == VolumeKind::NoMedia) error = win32::kNotReady;
    else if (volume->kind == VolumeKind::Network) error = win32::kInvalidFunction;
  }
  if (error != win32::kSuccess) {
    lastError_.Set(error);
    return kInvalidHandle;
  }
  const std::lock_guard lock(mutex_);
  // Numbers only move upwards, in steps of 4, so the number of a closed handle is not given out
  // again for a later open.
  const Handle handle = nextHandle_;
  nextHandle_ += 4;
  handles_.emplace(handle, OpenDevice {*path, access, overlapped});
  return handle;
}

std::size_t SimStorageStack::openHandleCount() const {
  const std::lock_guard lock(mutex_);
  return handles_.size();
}

std::size_t SimStorageStack::pendingRequestCount() const {
  const std::lock_guard lock(mutex_);
  return pending_.size();
}

void SimStorageStack::Close(Handle handle) {
  const std::lock_guard lock(mutex_);
  handles_.erase(handle);
  // Requests still parked on the handle go with it; otherwise pendingRequestCount would go on
  // counting requests that nobody can wait for.
  std::erase_if(pending_, [&](const auto& request) { return request.second == handle; });
}

IoResult SimStorageStack::DeviceIoControl(Handle handle, std::uint32_t controlCode, void* inBuffer,
                                          std::uint32_t inSize, void* outBuffer, std::uint32_t outSize,
                                          Overlapped* overlapped) {
  OpenDevice device;
  {
    // A copy: another thread may close the handle while this call runs.
    const std::lock_guard lock(mutex_);
    const auto it = handles_.find(handle);
    if (it == handles_.end()) return Fail(win32::kInvalidHandle);
    device = it->second;
  }
  // Cleared before dispatch, because the structure may be reused from an earlier request. Hang is
  // the one place that sets it, so a request answered at once never looks pending.
  if (overlapped != nullptr) overlapped->pending = false;
  const Call call {handle, device, inBuffer, inSize, outBuffer, outSize, overlapped};
  switch (device.path.kind) {
    case DevicePath::Kind::PhysicalDrive: return PhysicalDriveControl(call, controlCode);
    case DevicePath::Kind::ScsiPort: return ScsiPortControl(call, controlCode);
    case DevicePath::Kind::Volume: return VolumeControl(call, controlCode);
  }
  return Fail(win32::kInvalidFunction);
}

IoResult SimStorageStack::PhysicalDriveControl(const Call& call, std::uint32_t controlCode) {
  // The handle exists because Open found this drive, and the lookup is dereferenced on that ground
  // here and in the handlers below. The machine has to keep the drive listed for as long as a
  // handle to it is open.
  SimPhysicalDrive& drive = *machine_.FindDrive(call.device.path.number);
  if (drive.nvme) return NvmeDriveControl(call, controlCode, drive);
  switch (controlCode) {
    case ioctl::kAtaPassThroughDirect: return AtaPassThrough(call);
    case ioctl::kScsiPassThroughDirect: return ScsiPassThrough(call);
    case ioctl::kStorageQueryProperty: return StorageQuery(call);
    case ioctl::kDiskGetDriveGeometryEx: return DriveGeometry(call);
    case ioctl::kStorageProtocolCommand: return Fail(win32::kNotSupported);  // not an NVMe drive
    default: return Fail(win32::kInvalidFunction);
  }
}

// An NVMe drive: the property queries, and the in-box driver's NVMe requests when the
// drive sits behind it (behind RST the drive answers the device property only).
IoResult SimStorageStack::NvmeDriveControl(const Call& call, std::uint32_t controlCode, SimPhysicalDrive& drive) {
  SimNvmeController& controller = *drive.nvme;
  const bool inBox = !drive.nvmeBehindRst;
  switch (controlCode) {
    case ioctl::kStorageQueryProperty: {
      // The property id and the query type take the first 8 bytes; anything shorter cannot be a
      // query.
      if (call.in == nullptr || call.inSize < 8) return Fail(win32::kInvalidParameter);
      const std::uint32_t property = wire::ReadLe32(static_cast<const std::uint8_t*>(call.in));
      if (property == 0) return StorageQuery(call);
      // Answered on both sides of the inBox distinction, with the transfer limit of this
      // controller.
      if (property == wire::kStorageAdapterProperty) {
        return AdapterDescriptor(controller.setup().maxTransfer, call.out, call.outSize);
      }
      if (inBox && (property == wire::kStorageAdapterProtocolSpecificProperty ||
                    property == wire::kStorageDeviceProtocolSpecificProperty)) {
        return InboxProtocolQuery(controller, call.in, call.inSize, call.out, call.outSize);
      }
      return Fail(win32::kNotSupported);
    }
    case ioctl::kStorageProtocolCommand:
      // The request is answered in place, so input and output must be the same buffer. Behind RST
      // the code is refused as unsupported, before the buffers matter.
      if (!inBox || call.in != call.out) return Fail(inBox ? win32::kInvalidParameter : win32::kNotSupported);
      return InboxProtocolCommand(controller, call.in, call.inSize, call.outSize);
    case ioctl::kScsiMiniport:
      if (!inBox || call.in != call.out) return Fail(inBox ? win32::kInvalidParameter : win32::kInvalidFunction);
      return InboxFirmwareRequest(controller, call.in, call.inSize, call.outSize);
    case ioctl::kDiskGetDriveGeometryEx: return DriveGeometry(call);
    default: return Fail(win32::kInvalidFunction);
  }
}

IoResult SimStorageStack::ScsiPortControl(const Call& call, std::uint32_t controlCode) {
  switch (controlCode) {
    case ioctl::kScsiMiniport: {
      if (call.in == nullptr || call.out == nullptr) return Fail(win32::kInvalidParameter);
      // The RST driver's requests reach the NVMe drive at their path number.
      if (const int path = RstPathNumber(call.in, call.inSize); path >= 0 && call.in == call.out) {
        // A negative path number means the request is not in the RST format. That case, separate
        // buffers, and a path without an NVMe drive all fall through to the port's own miniport
        // handling.
        if (SimNvmeController* nvme = machine_.FindRstNvme(call.device.path.number, path)) {
          return RstRequest(*nvme, call.in, call.inSize, call.outSize);
        }
      }
      SimCsmiPort* port = machine_.FindPort(call.device.path.number);
      const MiniportReply reply = port->Miniport({static_cast<const std::uint8_t*>(call.in), call.inSize},
                                                 {static_cast<std::uint8_t*>(call.out), call.outSize});
      // The waiting time of a hung request comes from the reply, since the timeout belongs to the
      // request that the port has decoded.
      return reply.hung ? Hang(call, reply.timeoutSeconds) : reply.result;
    }
    case ioctl::kStorageQueryProperty: {
      // The adapter descriptor; its largest transfer is that of the RST driver.
      constexpr std::uint32_t kRstMaxTransfer = 128 * 1024;
      if (call.in == nullptr || call.inSize < 8) return Fail(win32::kInvalidParameter);
      const std::uint32_t property = wire::ReadLe32(static_cast<const std::uint8_t*>(call.in));
      if (property != wire::kStorageAdapterProperty) return Fail(win32::kNotSupported);
      return AdapterDescriptor(kRstMaxTransfer, call.out, call.outSize);
    }
    case ioctl::kStorageProtocolCommand: return Fail(win32::kNotSupported);
    default: return Fail(win32::kInvalidFunction);
  }
}

IoResult SimStorageStack::VolumeControl(const Call& call, std::uint32_t controlCode) {
  if (controlCode == ioctl::kVolumeGetVolumeDiskExtents) return VolumeDiskExtents(call);
  return Fail(win32::kInvalidFunction);
}

// Stands for a device that never answers. Asynchronous behaviour needs both an Overlapped
// structure and a handle opened for it; with either one missing, the call blocks, which here means
// that the clock jumps by the whole timeout: 15 seconds move it by 15000 ms.
IoResult SimStorageStack::Hang(const Call& call, std::uint32_t timeoutSeconds) {
  if (call.overlapped != nullptr && call.device.overlapped) {
    const std::lock_guard lock(mutex_);
    // The request number ties the caller's structure to the entry in pending_; Wait and
    // CancelAndWait look it up there and compare the handle as well.
    const std::uint64_t request = nextRequest_++;
    pending_.emplace(request, call.handle);
    call.overlapped->request = request;
    call.overlapped->pending = true;
    return Fail(win32::kIoPending);
  }
  machine_.AdvanceClock(std::uint64_t {timeoutSeconds} * 1000);
  return Fail(win32::kSemTimeout);
}

IoResult SimStorageStack::AtaPassThrough(const Call& call) {
  SimPhysicalDrive& drive = *machine_.FindDrive(call.device.path.number);
  if (!drive.ataRoute) return Fail(win32::kInvalidFunction);
  wire::AtaPassThroughDirect record {};
  if (const auto problem = RecordProblem(call.in, call.inSize, call.out, call.outSize, sizeof record)) {
    return Fail(problem);
  }
  std::memcpy(&record, call.in, sizeof record);
  const bool in = (record.AtaFlags & wire::kAtaFlagsDataIn) != 0;
  const bool out = (record.AtaFlags & wire::kAtaFlagsDataOut) != 0;
  // A record must state its own size, and may ask for input or output but not for both.
  if (record.Length != sizeof record || (in && out)) return Fail(win32::kInvalidParameter);
  // Checked after the record, so a malformed request on a read-only handle is reported as an
  // invalid parameter and not as denied access.
  if (call.device.access == Access::ReadOnly) return Fail(win32::kAccessDenied);
  if ((in || out) && record.DataTransferLength != 0 && record.DataBuffer == nullptr) {
    return Fail(win32::kInvalidParameter);
  }

  AtaCommand command;
  command.registers = RegistersOfTaskFiles(record.PreviousTaskFile, record.CurrentTaskFile);
  command.direction = in ? DataDirection::In : out ? DataDirection::Out : DataDirection::None;
  // A direction with a length of 0 keeps the direction but leaves the data empty. An IDENTIFY sent
  // that way reaches the drive and is aborted there, because no 512 bytes are available.
  if (command.direction != DataDirection::None && record.DataTransferLength != 0) {
    command.data = {static_cast<std::uint8_t*>(record.DataBuffer), record.DataTransferLength};
  }
  command.timeoutSeconds = record.TimeOutValue;

  // The drive works directly on the host's data buffer; only the record is a local copy.
  const AtaReply reply = drive.drive->Execute(AtaRoute::AtaPassThrough, command);
  // The caller's record is not written back in this case, so its registers stay as they were sent.
  if (reply.hung) return Hang(call, record.TimeOutValue);
  std::uint8_t* tf = record.CurrentTaskFile;
  // On return the same slots change meaning: the features slot carries the error register and the
  // command slot the status.
  tf[wire::kTfFeatures] = reply.error;
  tf[wire::kTfCount] = reply.count;
  tf[wire::kTfLbaLow] = reply.lbaLow;
  tf[wire::kTfLbaMid] = reply.lbaMid;
  tf[wire::kTfLbaHigh] = reply.lbaHigh;
  tf[wire::kTfDevice] = reply.device;
  tf[wire::kTfCommand] = reply.status;
  tf[wire::kTfReserved] = 0;
  record.PreviousTaskFile[wire::kTfCount] = reply.previousCount;
  record.PreviousTaskFile[wire::kTfLbaLow] = reply.previousLbaLow;
  record.PreviousTaskFile[wire::kTfLbaMid] = reply.previousLbaMid;
  record.PreviousTaskFile[wire::kTfLbaHigh] = reply.previousLbaHigh;
  std::memcpy(call.out, &record, sizeof record);
  // The call succeeds even when the drive aborted the command. The host has to read the status
  // slot, where 0x51 with error 0x04 marks the abort.
  return Succeed(sizeof record);
}

IoResult SimStorageStack::ScsiPassThrough(const Call& call) {
  SimPhysicalDrive& drive = *machine_.FindDrive(call.device.path.number);
  wire::ScsiPassThroughDirect request {};
  if (const auto problem = RecordProblem(call.in, call.inSize, call.out, call.outSize, sizeof request)) {
    return Fail(problem);
  }
  std::memcpy(&request, call.in, sizeof request);
  // Added in 64 bits, since an offset near the 32-bit limit would wrap: 0xFFFFFFF0 plus 32 has to
  // compare as larger than the output buffer, not as 16.
  const std::uint64_t senseEnd = std::uint64_t {request.SenseInfoOffset} + request.SenseInfoLength;
  // The sense area must start behind the record and end inside the output buffer, or the copies
  // below would overlap or run past the end. A sense length of 0 makes the offset irrelevant.
  if (request.Length != sizeof request || request.CdbLength == 0 || request.CdbLength > sizeof request.Cdb ||
      request.DataIn > wire::kScsiIoctlDataUnspecified ||
      (request.SenseInfoLength != 0 && (request.SenseInfoOffset < sizeof request || senseEnd > call.outSize)) ||
      (request.DataTransferLength != 0 && request.DataBuffer == nullptr)) {
    return Fail(win32::kInvalidParameter);
  }
  if (call.device.access == Access::ReadOnly) return Fail(win32::kAccessDenied);

  std::span<std::uint8_t> data;
  if (request.DataTransferLength != 0) {
    data = {static_cast<std::uint8_t*>(request.DataBuffer), request.DataTransferLength};
  }
  // A drive without the SAT route is passed as null, so the command still gets a SCSI reply
  // instead of failing as a control code.
  const ScsiReply reply = RunScsiCommand(drive.satRoute ? drive.drive.get() : nullptr, {request.Cdb, request.CdbLength},
                                         request.DataIn, data, request.TimeOutValue);
  if (reply.hung) return Hang(call, request.TimeOutValue);

  // Sense data is cut to the room the host offered: with 18 bytes offered, a 22-byte sense loses
  // its last 4. The length written back is the number actually copied.
  const std::size_t senseLength = std::min<std::size_t>(reply.sense.size(), request.SenseInfoLength);
  auto* out = static_cast<std::uint8_t*>(call.out);
  if (senseLength != 0) std::memcpy(out + request.SenseInfoOffset, reply.sense.data(), senseLength);
  request.ScsiStatus = reply.scsiStatus;
  request.SenseInfoLength = static_cast<std::uint8_t>(senseLength);
  std::memcpy(out, &request, sizeof request);
  // Counts up to the end of the sense data, including the gap between record and sense if the host
  // left one; without sense it is the record alone.
  return Succeed(static_cast<std::uint32_t>(senseLength != 0 ? request.SenseInfoOffset + senseLength : sizeof request));
}

// StorageDeviceProperty, standard query: the device descriptor with the bus type and the
// identity texts behind it, as much as fits into the caller's buffer.
IoResult SimStorageStack::StorageQuery(const Call& call) {
  const SimPhysicalDrive& drive = *machine_.FindDrive(call.device.path.number);
  wire::StoragePropertyQuery query {};
  if (call.in == nullptr || call.inSize < 8) return Fail(win32::kInvalidParameter);
  // A query shorter than the full structure is allowed, and the part not sent stays zero.
  std::memcpy(&query, call.in, std::min<std::size_t>(call.inSize, sizeof query));
  if (drive.busQueryFails) return Fail(win32::kIoDevice);
  if (query.PropertyId != 0 || query.QueryType != 0) return Fail(win32::kNotSupported);
  if (call.out == nullptr || call.outSize < 8) return Fail(win32::kInsufficientBuffer);

  wire::StorageDeviceDescriptor descriptor {};
  // Reserves the fixed part first, so the text offsets count from the start of the descriptor. The
  // header itself is copied in last, because its offsets and total size are known only after the
  // texts are appended.
  std::vector<std::uint8_t> bytes(offsetof(wire::StorageDeviceDescriptor, RawDeviceProperties));
  AppendText(bytes, descriptor.ProductIdOffset, drive.nvme ? drive.nvme->setup().model : drive.drive->model());
  AppendText(bytes, descriptor.ProductRevisionOffset,
             drive.nvme ? drive.nvme->firmwareRevision() : drive.drive->firmwareRevision());
  AppendText(bytes, descriptor.SerialNumberOffset, drive.nvme ? drive.nvme->setup().serial : drive.drive->serial());
  descriptor.Version = sizeof descriptor;
  descriptor.Size = static_cast<std::uint32_t>(bytes.size());
  descriptor.BusType = drive.busType;
  std::memcpy(bytes.data(), &descriptor, offsetof(wire::StorageDeviceDescriptor, RawDeviceProperties));
  // Size holds the full length even when the copy is cut short, so a host can ask with 8 bytes,
  // read Size, and ask again with a buffer that fits.
  const std::uint32_t written = std::min<std::uint32_t>(call.outSize, descriptor.Size);
  std::memcpy(call.out, bytes.data(), written);
  return Succeed(written);
}

IoResult SimStorageStack::DriveGeometry(const Call& call) {
  const SimPhysicalDrive& drive = *machine_.FindDrive(call.device.path.number);
  // The fixed part is enough; the trailing Data is copied only as far as the buffer reaches.
  constexpr std::uint32_t kRequired = offsetof(wire::DiskGeometryEx, Data);
  if (call.out == nullptr || call.outSize < kRequired) return Fail(win32::kInsufficientBuffer);
  const std::uint64_t sectors = drive.nvme ? drive.nvme->setup().sectors : drive.drive->sectors();
  wire::DiskGeometryEx geometry {};
  geometry.MediaType = kMediaTypeFixed;
  geometry.TracksPerCylinder = 255;
  geometry.SectorsPerTrack = 63;
  geometry.BytesPerSector = 512;
  // Rounded down to whole cylinders of 16065 sectors, while DiskSize stays exact. For 976773168
  // sectors that is 60801 cylinders, with 5103 sectors left over, and a size of 500107862016
  // bytes.
  geometry.Cylinders = static_cast<std::int64_t>(sectors / (255 * 63));
  geometry.DiskSize = static_cast<std::int64_t>(sectors * 512);
  const std::uint32_t written = std::min<std::uint32_t>(call.outSize, sizeof geometry);
  std::memcpy(call.out, &geometry, written);
  return Succeed(written);
}

// Room for one extent in the fixed record, 24 bytes for each further one; a volume with
// more extents than fit answers ERROR_MORE_DATA with only the count filled in.
IoResult SimStorageStack::VolumeDiskExtents(const Call& call) {
  const SimVolume& volume = *machine_.FindVolume(call.device.path.letter);
  if (volume.kind != VolumeKind::Disk) return Fail(win32::kInvalidFunction);
  constexpr std::uint32_t kHeader = offsetof(wire::VolumeDiskExtents, DiskNumber);
  // The wire record holds the header and one extent, so what follows the header is the size of an
  // extent.
  constexpr std::uint32_t kExtent = sizeof(wire::VolumeDiskExtents) - kHeader;
  if (call.out == nullptr || call.outSize < sizeof(wire::VolumeDiskExtents)) {
    return Fail(win32::kInsufficientBuffer);
  }
  auto* out = static_cast<std::uint8_t*>(call.out);
  const auto count = static_cast<std::uint32_t>(volume.drives.size());
  // Written before the room is checked, so that a host told there is more data can size its next
  // buffer. A 32-byte buffer holds (32 - 8) / 24 = 1 extent; a volume on two drives needs 56
  // bytes.
  std::memcpy(out, &count, sizeof count);
  if (count > (call.outSize - kHeader) / kExtent) return Fail(kErrorMoreData);
  for (std::uint32_t i = 0; i < count; ++i) {
    const SimSataDrive* device = machine_.Drive(volume.drives[i]);
    // A drive number without a SATA drive behind it counts as size 0, and the clamp below turns
    // the negative remainder into an extent of length 0.
    const std::int64_t size = device == nullptr ? 0 : static_cast<std::int64_t>(device->sectors() * 512);
    wire::VolumeDiskExtents extent {};
    extent.DiskNumber = static_cast<std::uint32_t>(volume.drives[i]);
    extent.StartingOffset = kFirstPartitionOffset;
    extent.ExtentLength = std::max<std::int64_t>(size - kFirstPartitionOffset, 0);
    // Skips the header of the local record and copies just its extent, since the count is already
    // in place and the extents follow one another without further headers.
    std::memcpy(out + kHeader + i * kExtent, reinterpret_cast<const std::uint8_t*>(&extent) + kHeader, kExtent);
  }
  return Succeed(kHeader + count * kExtent);
}

WaitResult SimStorageStack::Wait(Handle handle, Overlapped& overlapped, std::uint32_t milliseconds,
                                 std::uint32_t& bytesReturned, std::uint32_t& lastError) {
  bytesReturned = 0;
  {
    const std::lock_guard lock(mutex_);
    const auto it = pending_.find(overlapped.request);
    // The structure must be marked pending, its request must still be parked, and it must belong
    // to this handle. After Close or CancelAndWait the entry is gone, so a further wait fails.
    if (!overlapped.pending || it == pending_.end() || it->second != handle) {
      lastError = win32::kInvalidParameter;
      return WaitResult::Failed;
    }
  }
  // A parked request never completes, so every valid wait uses its full time and ends as timed
  // out. The lock has been released by then, and lastError is left untouched.
  machine_.AdvanceClock(milliseconds);
  return WaitResult::TimedOut;
}

void SimStorageStack::CancelAndWait(Handle handle, Overlapped& overlapped) {
  const std::lock_guard lock(mutex_);
  const auto it = pending_.find(overlapped.request);
  // Another handle's request is left in place, but the caller's structure stops being pending
  // either way, so calling this twice does no harm.
  if (it != pending_.end() && it->second == handle) pending_.erase(it);
  overlapped.pending = false;
}

std::wstring SimStorageStack::LogicalDriveStrings() {
  std::wstring roots;
  for (const SimVolume& volume : machine_.volumes()) {
    roots += volume.letter;
    roots += L":\\";
    roots += L'\0';
  }
  return roots;
}

}  // namespace flox::platform::sim
