// The program's own wire records and control codes are the Windows ones: checked here,
// where the Windows headers are at hand, against the records and values they declare.
#include <cstddef>

#include "platform/StorageStack.h"
#include "platform/wire/Ata.h"
#include "platform/wire/DiskExtents.h"
#include "platform/wire/Scsi.h"
#include "platform/wire/StorageQuery.h"

// After our records: the Windows headers' macros must not reach their names.
#include "platform/windows/Win32.h"

#include <ntddscsi.h>
#include <winioctl.h>

namespace flox::platform::wire {

// The driver reads these buffers by position, so each place must match. Equal sizes alone would
// not show two members swapped, hence the offsets.
static_assert(sizeof(AtaPassThroughDirect) == sizeof(ATA_PASS_THROUGH_DIRECT));
static_assert(offsetof(AtaPassThroughDirect, DataTransferLength) ==
              offsetof(ATA_PASS_THROUGH_DIRECT, DataTransferLength));
static_assert(offsetof(AtaPassThroughDirect, TimeOutValue) == offsetof(ATA_PASS_THROUGH_DIRECT, TimeOutValue));
// The pointer lands on 24 in a 64-bit build: 8 bytes of small members, then four 32-bit ones, 8 +
// 16.
static_assert(offsetof(AtaPassThroughDirect, DataBuffer) == offsetof(ATA_PASS_THROUGH_DIRECT, DataBuffer));
static_assert(offsetof(AtaPassThroughDirect, PreviousTaskFile) == offsetof(ATA_PASS_THROUGH_DIRECT, PreviousTaskFile));
static_assert(offsetof(AtaPassThroughDirect, CurrentTaskFile) == offsetof(ATA_PASS_THROUGH_DIRECT, CurrentTaskFile));

static_assert(sizeof(ScsiPassThroughDirect) == sizeof(SCSI_PASS_THROUGH_DIRECT));
static_assert(offsetof(ScsiPassThroughDirect, CdbLength) == offsetof(SCSI_PASS_THROUGH_DIRECT, CdbLength));
static_assert(offsetof(ScsiPassThroughDirect, DataIn) == offsetof(SCSI_PASS_THROUGH_DIRECT, DataIn));
static_assert(offsetof(ScsiPassThroughDirect, DataTransferLength) ==
              offsetof(SCSI_PASS_THROUGH_DIRECT, DataTransferLength));
static_assert(offsetof(ScsiPassThroughDirect, DataBuffer) == offsetof(SCSI_PASS_THROUGH_DIRECT, DataBuffer));
// This member is itself a byte offset, from the start of the record to the sense data.
static_assert(offsetof(ScsiPassThroughDirect, SenseInfoOffset) == offsetof(SCSI_PASS_THROUGH_DIRECT, SenseInfoOffset));
static_assert(offsetof(ScsiPassThroughDirect, Cdb) == offsetof(SCSI_PASS_THROUGH_DIRECT, Cdb));

// Our record is flat while the Windows one nests an array of DISK_EXTENT, so two offsets are
// added: Extents at 8 and DiskNumber at 0 within it, giving 8.
static_assert(offsetof(VolumeDiskExtents, DiskNumber) ==
              offsetof(VOLUME_DISK_EXTENTS, Extents) + offsetof(DISK_EXTENT, DiskNumber));
static_assert(sizeof(VolumeDiskExtents) == sizeof(VOLUME_DISK_EXTENTS));
static_assert(offsetof(DiskGeometryEx, DiskSize) == offsetof(DISK_GEOMETRY_EX, DiskSize));
// Of this record only the place of BusType is held here; another member read from it needs a line
// of its own.
static_assert(offsetof(StorageDeviceDescriptor, BusType) == offsetof(STORAGE_DEVICE_DESCRIPTOR, BusType));
static_assert(sizeof(StoragePropertyQuery) == sizeof(STORAGE_PROPERTY_QUERY));

// The control code picks the request and, in its low two bits, how the buffers are passed, so a
// wrong value would reach another handler or fail.
static_assert(ioctl::kStorageQueryProperty == IOCTL_STORAGE_QUERY_PROPERTY);
static_assert(ioctl::kAtaPassThroughDirect == IOCTL_ATA_PASS_THROUGH_DIRECT);
static_assert(ioctl::kScsiPassThroughDirect == IOCTL_SCSI_PASS_THROUGH_DIRECT);
static_assert(ioctl::kScsiMiniport == IOCTL_SCSI_MINIPORT);
static_assert(ioctl::kStorageProtocolCommand == IOCTL_STORAGE_PROTOCOL_COMMAND);
static_assert(ioctl::kVolumeGetVolumeDiskExtents == IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS);
static_assert(ioctl::kDiskGetDriveGeometryEx == IOCTL_DISK_GET_DRIVE_GEOMETRY_EX);

// ERROR_IO_PENDING means an overlapped request has started, not failed; ERROR_OPERATION_ABORTED is
// how a cancelled one ends.
static_assert(win32::kIoPending == ERROR_IO_PENDING);
static_assert(win32::kOperationAborted == ERROR_OPERATION_ABORTED);
static_assert(win32::kNotSupported == ERROR_NOT_SUPPORTED);

}  // namespace flox::platform::wire
