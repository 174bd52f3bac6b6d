#pragma once
// The storage stack of the simulated machine: device handles by Windows device path and
// the control codes the system sends, answered the way the Windows drivers answer them,
// over the machine's drives, ports and volumes.
//
// A command that never completes is answered on the virtual clock: a synchronous call
// advances the clock by the request's own timeout and fails with ERROR_SEM_TIMEOUT; an
// overlapped call answers pending, each Wait advances the clock by its time-out and
// reports TimedOut, and CancelAndWait (or closing the handle) ends the request. A hung
// request never writes into the caller's buffers.
//
// Calls may come from several threads at once on different handles: the handle tables
// are kept under a lock that no device command runs under, and the last error is the
// calling thread's, as on Windows.
#include <cstdint>
#include <map>
#include <mutex>

#include "platform/DevicePath.h"
#include "platform/PerThreadValue.h"
#include "platform/StorageStack.h"

namespace flox::platform::sim {

class SimMachine;
struct SimPhysicalDrive;

class SimStorageStack final : public IStorageStack {
 public:
  explicit SimStorageStack(SimMachine& machine) : machine_(machine) {}

  Handle Open(std::wstring_view devicePath, Access access, bool overlapped) override;
  void Close(Handle handle) override;
  IoResult DeviceIoControl(Handle handle, std::uint32_t controlCode, void* inBuffer, std::uint32_t inSize,
                           void* outBuffer, std::uint32_t outSize, Overlapped* overlapped) override;
  WaitResult Wait(Handle handle, Overlapped& overlapped, std::uint32_t milliseconds, std::uint32_t& bytesReturned,
                  std::uint32_t& lastError) override;
  void CancelAndWait(Handle handle, Overlapped& overlapped) override;
  std::uint32_t LastError() const override { return lastError_.Get(); }
  std::wstring LogicalDriveStrings() override;

  // For tests: what is still open or in flight.
  std::size_t openHandleCount() const;
  std::size_t pendingRequestCount() const;

 private:
  struct OpenDevice {
    DevicePath path;
    Access access = Access::ReadWrite;
    bool overlapped = false;
  };
  struct Call {
    Handle handle;
    OpenDevice device;
    void* in;
    std::uint32_t inSize;
    void* out;
    std::uint32_t outSize;
    Overlapped* overlapped;
  };

  IoResult PhysicalDriveControl(const Call& call, std::uint32_t controlCode);
  IoResult ScsiPortControl(const Call& call, std::uint32_t controlCode);
  IoResult VolumeControl(const Call& call, std::uint32_t controlCode);
  IoResult NvmeDriveControl(const Call& call, std::uint32_t controlCode, SimPhysicalDrive& drive);
  IoResult AtaPassThrough(const Call& call);
  IoResult ScsiPassThrough(const Call& call);
  IoResult StorageQuery(const Call& call);
  IoResult DriveGeometry(const Call& call);
  IoResult VolumeDiskExtents(const Call& call);
  IoResult Hang(const Call& call, std::uint32_t timeoutSeconds);

  SimMachine& machine_;
  mutable std::mutex mutex_;  // the tables below
  std::map<Handle, OpenDevice> handles_;
  std::map<std::uint64_t, Handle> pending_;  // hung overlapped requests by id
  Handle nextHandle_ = 0x100;
  std::uint64_t nextRequest_ = 1;
  PerThreadValue<std::uint32_t> lastError_ {win32::kSuccess};
};

}  // namespace flox::platform::sim
