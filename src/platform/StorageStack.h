#pragma once
// The operating system's storage stack as the system sees it: device handles by Windows
// device path, device I/O control with the control codes and the buffer layouts of
// platform/wire/, overlapped completion with a timed wait, and the logical-drive list.
//
// Implementations: the simulated machine (platform/sim) and real drives on Linux
// (platform/linux). The command layer, the request layer and discovery talk to this
// interface only, and interpret the buffers exactly as a Windows driver would fill them.
#include <cstdint>
#include <string>
#include <string_view>

namespace flox::platform {

using Handle = std::intptr_t;
inline constexpr Handle kInvalidHandle = -1;

// Operating-system error codes (Win32 numbering) that the system records or compares.
namespace win32 {
inline constexpr std::uint32_t kSuccess = 0;
inline constexpr std::uint32_t kInvalidFunction = 1;
inline constexpr std::uint32_t kFileNotFound = 2;
inline constexpr std::uint32_t kAccessDenied = 5;
inline constexpr std::uint32_t kInvalidHandle = 6;
inline constexpr std::uint32_t kNotEnoughMemory = 8;
inline constexpr std::uint32_t kNotReady = 21;
inline constexpr std::uint32_t kNotSupported = 50;
inline constexpr std::uint32_t kInvalidParameter = 87;
inline constexpr std::uint32_t kInsufficientBuffer = 122;
inline constexpr std::uint32_t kSemTimeout = 121;
inline constexpr std::uint32_t kOperationAborted = 995;
inline constexpr std::uint32_t kIoPending = 997;
inline constexpr std::uint32_t kIoDevice = 1117;
// A request whose NVMe command the controller completed with a failing status, where the
// driver (or its stand-in) hands that status back: an application-defined error code (bit
// 29, which no system error carries) with the status half-word in the low 16 bits.
inline constexpr std::uint32_t kNvmeStatusErrorFlag = 0x20000000;
constexpr std::uint32_t NvmeStatusError(std::uint16_t status) { return kNvmeStatusErrorFlag | status; }
constexpr bool IsNvmeStatusError(std::uint32_t error) { return (error & 0xFFFF0000u) == kNvmeStatusErrorFlag; }
}  // namespace win32

// Device I/O control codes (Windows values) the system sends.
namespace ioctl {
inline constexpr std::uint32_t kStorageQueryProperty = 0x002D1400;
inline constexpr std::uint32_t kAtaPassThroughDirect = 0x0004D030;
inline constexpr std::uint32_t kScsiPassThroughDirect = 0x0004D014;
inline constexpr std::uint32_t kScsiMiniport = 0x0004D008;
inline constexpr std::uint32_t kStorageProtocolCommand = 0x002DD3C0;
inline constexpr std::uint32_t kVolumeGetVolumeDiskExtents = 0x00560000;
inline constexpr std::uint32_t kDiskGetDriveGeometryEx = 0x000700A0;
}  // namespace ioctl

enum class Access { ReadWrite, ReadOnly };

// Outcome of one device I/O control call. When ok is false, lastError holds the reason;
// kIoPending means an overlapped request was queued and must be waited for.
struct IoResult {
  bool ok = false;
  std::uint32_t bytesReturned = 0;
  std::uint32_t lastError = win32::kSuccess;
};

// One overlapped request: the caller owns it for the life of the request, the stack fills
// in its identity when the call answers pending (the manual-reset event of Windows is
// implied: Wait below waits for this request's completion).
struct Overlapped {
  std::uint64_t request = 0;
  bool pending = false;
};

enum class WaitResult { Signalled, TimedOut, Failed };

class IStorageStack {
 public:
  virtual ~IStorageStack() = default;

  // "\\.\PhysicalDrive%d", "\\.\Scsi%d:" or "\\.\%c:"; shared for reading and writing,
  // open-existing. Returns kInvalidHandle on failure (LastError tells why).
  virtual Handle Open(std::wstring_view devicePath, Access access, bool overlapped) = 0;
  virtual void Close(Handle handle) = 0;

  // The same buffer may serve as input and output. With a null overlapped the call
  // completes (or fails) before it returns; with one on an overlapped handle it may answer
  // pending (ok false, lastError kIoPending).
  virtual IoResult DeviceIoControl(Handle handle, std::uint32_t controlCode, void* inBuffer, std::uint32_t inSize,
                                   void* outBuffer, std::uint32_t outSize, Overlapped* overlapped) = 0;

  // Waits for a pending request. Signalled fills bytesReturned; Failed sets lastError.
  virtual WaitResult Wait(Handle handle, Overlapped& overlapped, std::uint32_t milliseconds,
                          std::uint32_t& bytesReturned, std::uint32_t& lastError) = 0;

  // Cancels a pending request and returns only once the stack no longer touches the
  // request's buffers, so the caller may release them afterwards.
  virtual void CancelAndWait(Handle handle, Overlapped& overlapped) = 0;

  // Error of the last failed Open on this thread.
  virtual std::uint32_t LastError() const = 0;

  // The system's own account of why the last DeviceIoControl on this thread failed, where it
  // says more than the error code can (on Linux: why the kernel refused an NVMe admin command
  // before it reached the controller), in one sentence for the caller's log; empty otherwise.
  // The platform writes no log of its own.
  virtual std::string LastRefusal() const { return {}; }

  // The roots of all drive letters: a run of four-character entries ("C:\" and a zero).
  virtual std::wstring LogicalDriveStrings() = 0;
};

}  // namespace flox::platform
