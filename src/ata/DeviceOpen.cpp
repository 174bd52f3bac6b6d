/*
 * Opens devices by number through the storage stack and provides the owner that closes a handle.
 */
#include "ata/DeviceOpen.h"

#include "log/Format.h"
#include "platform/Platform.h"

namespace flox {

platform::Handle OpenPhysicalDrive(int driveNumber, int overlapped) {
  return platform::Storage().Open(FormatText(L"\\\\.\\PhysicalDrive%d", driveNumber), platform::Access::ReadWrite,
                                  overlapped == 1);
}

platform::Handle OpenScsiPort(int portNumber) {
  return platform::Storage().Open(FormatText(L"\\\\.\\Scsi%d:", portNumber), platform::Access::ReadWrite, false);
}

DeviceHandle::~DeviceHandle() { Close(); }

void DeviceHandle::Close() {
  // The invalid value stands for a failed open as well as a closed handle; neither reaches the
  // stack's Close.
  if (handle_ == platform::kInvalidHandle) return;
  platform::Storage().Close(handle_);
  handle_ = platform::kInvalidHandle;
}

}  // namespace flox
