#pragma once
// The Windows storage stack itself: device handles from CreateFileW, DeviceIoControl with
// the buffers passed through untouched (the wire records are the Windows layouts),
// overlapped requests with a manual-reset event each, a timed wait and CancelIoEx.
//
// Several threads may call at once on different handles: the table of pending requests is
// kept under a lock that no system call waits under, and the last error of Open is the
// calling thread's.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/PerThreadValue.h"
#include "platform/StorageStack.h"

namespace flox::platform::windows {

class WindowsStorageStack final : public IStorageStack {
 public:
  WindowsStorageStack();
  ~WindowsStorageStack() override;
  WindowsStorageStack(const WindowsStorageStack&) = delete;
  WindowsStorageStack& operator=(const WindowsStorageStack&) = delete;

  Handle Open(std::wstring_view devicePath, Access access, bool overlapped) override;
  void Close(Handle handle) override;
  IoResult DeviceIoControl(Handle handle, std::uint32_t controlCode, void* inBuffer, std::uint32_t inSize,
                           void* outBuffer, std::uint32_t outSize, Overlapped* overlapped) override;
  WaitResult Wait(Handle handle, Overlapped& overlapped, std::uint32_t milliseconds, std::uint32_t& bytesReturned,
                  std::uint32_t& lastError) override;
  void CancelAndWait(Handle handle, Overlapped& overlapped) override;
  std::uint32_t LastError() const override;
  std::wstring LogicalDriveStrings() override;

 private:
  struct PendingRequest;
  // The pending request of that id, or null; it stays where it is until its owner erases it.
  PendingRequest* FindPending(std::uint64_t request);
  void ErasePending(std::uint64_t request);

  std::mutex mutex_;  // the table below and the request numbers
  std::map<std::uint64_t, std::unique_ptr<PendingRequest>> pending_;
  std::uint64_t nextRequest_ = 1;
  PerThreadValue<std::uint32_t> lastOpenError_ {0};
};

}  // namespace flox::platform::windows
