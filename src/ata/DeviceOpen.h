#pragma once
// The two handle openers every transport, disk and request uses.
#include "platform/StorageStack.h"

namespace flox {

// "\\.\PhysicalDrive%d", read/write, shared, open-existing, overlapped when asked.
platform::Handle OpenPhysicalDrive(int driveNumber, int overlapped);
// "\\.\Scsi%d:", read/write, shared, open-existing.
platform::Handle OpenScsiPort(int portNumber);

// Owns an opened device handle and closes it when it ends, so that every path out of an
// operation closes what the operation opened.
class DeviceHandle {
 public:
  explicit DeviceHandle(platform::Handle handle) : handle_(handle) {}
  ~DeviceHandle();
  DeviceHandle(const DeviceHandle&) = delete;
  DeviceHandle& operator=(const DeviceHandle&) = delete;

  bool IsValid() const { return handle_ != platform::kInvalidHandle; }
  platform::Handle Get() const { return handle_; }
  // Closes now; later calls and the destructor do nothing.
  void Close();

 private:
  platform::Handle handle_;
};

}  // namespace flox
