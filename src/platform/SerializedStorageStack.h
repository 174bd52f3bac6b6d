#pragma once
// A storage stack that serves its callers one at a time: for a stack whose own bookkeeping
// (open handles, pending requests, the last error) is not made for callers on several
// threads, such as drives updated side by side. The last error of a failed Open is kept
// per thread, as the interface promises.
#include <mutex>

#include "platform/StorageStack.h"

namespace flox::platform {

class SerializedStorageStack final : public IStorageStack {
 public:
  explicit SerializedStorageStack(IStorageStack& inner) : inner_(inner) {}

  Handle Open(std::wstring_view devicePath, Access access, bool overlapped) override;
  void Close(Handle handle) override;
  IoResult DeviceIoControl(Handle handle, std::uint32_t controlCode, void* inBuffer, std::uint32_t inSize,
                           void* outBuffer, std::uint32_t outSize, Overlapped* overlapped) override;
  WaitResult Wait(Handle handle, Overlapped& overlapped, std::uint32_t milliseconds,
                  std::uint32_t& bytesReturned, std::uint32_t& lastError) override;
  void CancelAndWait(Handle handle, Overlapped& overlapped) override;
  std::uint32_t LastError() const override;
  std::wstring LogicalDriveStrings() override;

 private:
  IStorageStack& inner_;
  std::mutex mutex_;
};

}  // namespace flox::platform
