/*
 * Stands in for the platform's storage so that a test can see exactly what would have gone to a
 * drive. Open remembers the path, and each accepted pass-through call is stored with that path
 * before the answer is written back into the caller's record. A test fills in the failing numbers
 * first, installs Services() and reads the stored commands afterwards.
 */
#pragma once
// A drive seen only through ATA pass-through that keeps every command it receives
// (registers and data) and answers ERR/ABRT to the command numbers it is told to fail.
#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/wire/Ata.h"

namespace flox::testing {

class RecordingAtaStack final : public platform::IStorageStack {
 public:
  struct Command {
    std::array<std::uint8_t, 8> current {};
    std::array<std::uint8_t, 8> previous {};
    std::uint16_t ataFlags = 0;
    // A copy, since the buffer belongs to the caller and may be gone when the test looks.
    std::vector<std::uint8_t> data;
    std::wstring path;
  };

  // Command numbers (from 0) that the drive aborts.
  std::set<std::size_t> failing;
  std::vector<Command> commands;
  // Back at 0 when each open was matched by a close.
  int openHandles = 0;

  // The result points at this object, which must outlive its use.
  platform::Services Services() { return platform::Services {.storage = this}; }

  platform::Handle Open(std::wstring_view path, platform::Access, bool) override {
    ++openHandles;
    lastPath_ = std::wstring(path);
    // One fixed handle and one remembered path serve every open, so a command's path is right only
    // while one drive is open at a time.
    return 5;
  }
  void Close(platform::Handle) override { --openHandles; }

  platform::IoResult DeviceIoControl(platform::Handle, std::uint32_t code, void* in, std::uint32_t inSize, void*,
                                     std::uint32_t, platform::Overlapped*) override {
    namespace wire = platform::wire;
    // A refused call isn't stored and so doesn't shift the command numbers.
    if (code != platform::ioctl::kAtaPassThroughDirect || inSize != sizeof(wire::AtaPassThroughDirect)) {
      return {false, 0, platform::win32::kInvalidFunction};
    }
    auto* record = static_cast<wire::AtaPassThroughDirect*>(in);
    Command command;
    // Must come before the answer, which overwrites these same registers.
    std::memcpy(command.current.data(), record->CurrentTaskFile, 8);
    std::memcpy(command.previous.data(), record->PreviousTaskFile, 8);
    command.ataFlags = record->AtaFlags;
    const auto* data = static_cast<const std::uint8_t*>(record->DataBuffer);
    if (data != nullptr) command.data.assign(data, data + record->DataTransferLength);
    command.path = lastPath_;
    // Taken before the command is added, so the first command has number 0.
    const bool fail = failing.count(commands.size()) != 0;
    commands.push_back(std::move(command));
    record->CurrentTaskFile[wire::kTfFeatures] = fail ? wire::kAtaErrorAbrt : 0;
    record->CurrentTaskFile[wire::kTfCommand] =
        fail ? (wire::kAtaStatusDrdy | wire::kAtaStatusErr) : wire::kAtaStatusDrdy;
    // The call succeeds even for an aborted command; only the registers tell of the drive's error.
    return {true, sizeof(wire::AtaPassThroughDirect), platform::win32::kSuccess};
  }

  platform::WaitResult Wait(platform::Handle, platform::Overlapped&, std::uint32_t, std::uint32_t&,
                            std::uint32_t&) override {
    // Calls finish at once and leave nothing to wait for.
    return platform::WaitResult::Failed;
  }
  void CancelAndWait(platform::Handle, platform::Overlapped&) override {}
  std::uint32_t LastError() const override { return platform::win32::kSuccess; }
  std::wstring LogicalDriveStrings() override { return {}; }

 private:
  std::wstring lastPath_;
};

}  // namespace flox::testing
