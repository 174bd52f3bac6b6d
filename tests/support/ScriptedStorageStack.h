#pragma once
// A storage stack that plays a script: every call the code under test should make (open,
// close, device I/O control, wait, cancel) is listed in order with what it must carry and
// what it answers. A call that is missing, extra, of another kind or with other arguments
// fails the running test.
//
//   ScriptedStorageStack stack;
//   stack.ExpectOpen(L"\\\\.\\PhysicalDrive3", Access::ReadWrite, true, 7);
//   stack.ExpectIoctl(7, ioctl::kAtaPassThroughDirect)
//       .WithInput(expectedRecord).IgnoringInput(24, 8).WithSizes(48, 48)
//       .Writes(46, {0x50}).Succeeds(48);
//   stack.ExpectClose(7);
//   platform::ScopedServices installed(stack.Services());
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "platform/StorageStack.h"

namespace flox::testing {

class ScriptedStorageStack final : public platform::IStorageStack {
 public:
  using Bytes = std::vector<std::uint8_t>;
  using InputPredicate = std::function<bool(std::span<const std::uint8_t> input)>;
  // Runs on the call's buffers, as a driver would fill them.
  using IoctlAction = std::function<void(std::span<std::uint8_t> in, std::span<std::uint8_t> out)>;

  // One expected DeviceIoControl: what it must carry and how it answers. By default it
  // expects no overlapped record and succeeds with 0 bytes returned.
  class IoctlCall {
   public:
    // The input must be exactly these bytes (and inSize their count).
    IoctlCall& WithInput(Bytes bytes);
    // Input bytes that may differ from WithInput, such as buffer addresses.
    IoctlCall& IgnoringInput(std::size_t offset, std::size_t length);
    // The input must satisfy this; what names the check in a failure.
    IoctlCall& InputSatisfies(InputPredicate predicate, std::string what);
    IoctlCall& WithSizes(std::uint32_t inSize, std::uint32_t outSize);
    // The call must come with an overlapped record.
    IoctlCall& WithOverlapped();

    // Output bytes written at offset of the output buffer before the call returns.
    IoctlCall& Writes(std::size_t offset, Bytes bytes);
    IoctlCall& Does(IoctlAction action);
    IoctlCall& Succeeds(std::uint32_t bytesReturned);
    IoctlCall& Fails(std::uint32_t lastError);
    // Answers ERROR_IO_PENDING and marks the overlapped record pending with this request id;
    // the outputs are written now, the caller sees them after its Wait.
    IoctlCall& AnswersPending(std::uint64_t request = 1);

   private:
    friend class ScriptedStorageStack;
    platform::Handle handle_ = platform::kInvalidHandle;
    std::uint32_t controlCode_ = 0;
    std::optional<Bytes> input_;
    std::vector<std::pair<std::size_t, std::size_t>> ignored_;
    std::vector<std::pair<InputPredicate, std::string>> predicates_;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> sizes_;
    bool overlapped_ = false;
    std::vector<std::pair<std::size_t, Bytes>> writes_;
    std::vector<IoctlAction> actions_;
    platform::IoResult answer_ {true, 0, platform::win32::kSuccess};
    std::optional<std::uint64_t> pendingRequest_;
  };

  ScriptedStorageStack() = default;
  // Fails the test for every scripted call that never came.
  ~ScriptedStorageStack() override;
  ScriptedStorageStack(const ScriptedStorageStack&) = delete;
  ScriptedStorageStack& operator=(const ScriptedStorageStack&) = delete;

  void ExpectOpen(std::wstring path, platform::Access access, bool overlapped, platform::Handle answer);
  void ExpectOpenFails(std::wstring path, platform::Access access, bool overlapped, std::uint32_t lastError);
  void ExpectClose(platform::Handle handle);
  IoctlCall& ExpectIoctl(platform::Handle handle, std::uint32_t controlCode);
  void ExpectWait(platform::Handle handle, std::uint32_t milliseconds, platform::WaitResult result,
                  std::uint32_t bytesReturned, std::uint32_t lastError);
  void ExpectCancelAndWait(platform::Handle handle);

  // True when every scripted call has been made.
  bool Done() const { return script_.empty(); }
  // A set of services with this stack installed as the storage stack.
  platform::Services Services() { return platform::Services {.storage = this}; }

  platform::Handle Open(std::wstring_view devicePath, platform::Access access, bool overlapped) override;
  void Close(platform::Handle handle) override;
  platform::IoResult DeviceIoControl(platform::Handle handle, std::uint32_t controlCode, void* inBuffer,
                                     std::uint32_t inSize, void* outBuffer, std::uint32_t outSize,
                                     platform::Overlapped* overlapped) override;
  platform::WaitResult Wait(platform::Handle handle, platform::Overlapped& overlapped, std::uint32_t milliseconds,
                            std::uint32_t& bytesReturned, std::uint32_t& lastError) override;
  void CancelAndWait(platform::Handle handle, platform::Overlapped& overlapped) override;
  std::uint32_t LastError() const override { return lastOpenError_; }
  std::wstring LogicalDriveStrings() override { return {}; }  // no drive letters

 private:
  enum class Kind { Open, Close, Ioctl, Wait, Cancel };
  struct Call {
    Kind kind = Kind::Open;
    std::wstring path;
    platform::Access access = platform::Access::ReadWrite;
    bool overlapped = false;
    platform::Handle handle = platform::kInvalidHandle;
    std::uint32_t lastError = 0;
    std::uint32_t milliseconds = 0;
    platform::WaitResult waitResult = platform::WaitResult::Signalled;
    std::uint32_t bytesReturned = 0;
    IoctlCall ioctl;
  };

  // The next call when it is of this kind; otherwise the failure is reported and null.
  const Call* Next(Kind kind, const std::string& actual);
  static std::string Describe(const Call& call);
  void CheckInput(const IoctlCall& expected, std::span<const std::uint8_t> input);

  std::deque<Call> script_;
  Call current_;
  std::uint32_t lastOpenError_ = platform::win32::kSuccess;
};

}  // namespace flox::testing
