/*
 * Keeps one process-wide set of service pointers and answers the accessors from it at the moment
 * of the call, with a fallback where the pointer is null. ScopedServices swaps the whole set, so a
 * reference fetched before the swap still names the earlier service. The set holds bare pointers:
 * an installed service must outlive its scope.
 */
#include "platform/Platform.h"

namespace flox::platform {
namespace {

// A machine with no drives: what the program sees before anything is installed.
class EmptyStorageStack final : public IStorageStack {
 public:
  Handle Open(std::wstring_view, Access, bool) override { return kInvalidHandle; }
  void Close(Handle) override {}
  IoResult DeviceIoControl(Handle, std::uint32_t, void*, std::uint32_t, void*, std::uint32_t, Overlapped*) override {
    return {false, 0, win32::kInvalidHandle};
  }
  WaitResult Wait(Handle, Overlapped&, std::uint32_t, std::uint32_t& bytes, std::uint32_t& lastError) override {
    bytes = 0;
    lastError = win32::kInvalidHandle;
    return WaitResult::Failed;
  }
  void CancelAndWait(Handle, Overlapped&) override {}
  std::uint32_t LastError() const override { return win32::kFileNotFound; }
  std::wstring LogicalDriveStrings() override { return {}; }
};

class EmptyWmi final : public IWmi {
 public:
  std::int32_t ExecQuery(std::wstring_view, std::wstring_view, std::vector<WmiObject>&) override {
    return static_cast<std::int32_t>(0x80004005u);  // E_FAIL
  }
};

Services& Installed() {
  static Services services;
  return services;
}

}  // namespace

const Services& Current() { return Installed(); }

IStorageStack& Storage() {
  static EmptyStorageStack empty;
  return Installed().storage != nullptr ? *Installed().storage : empty;
}

IWmi& Wmi() {
  static EmptyWmi empty;
  return Installed().wmi != nullptr ? *Installed().wmi : empty;
}

const IResources& Resources() { return Installed().resources != nullptr ? *Installed().resources : BuiltInResources(); }

IConcurrency& Concurrency() { return Installed().concurrency != nullptr ? *Installed().concurrency : OsThreads(); }

// The old set is copied before the body overwrites it. Members left null in services are not
// inherited from the outer set; they stay null.
ScopedServices::ScopedServices(const Services& services) : previous_(Installed()) { Installed() = services; }

// Nested scopes must end innermost first, or a stale set is put back.
ScopedServices::~ScopedServices() { Installed() = previous_; }

}  // namespace flox::platform
