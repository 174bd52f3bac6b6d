/*
 * Passes device requests to Win32, at once or as overlapped ones that a caller waits for or
 * cancels. An overlapped DeviceIoControl that does not finish at once leaves its native record in
 * pending_ under a number, and the caller's Overlapped carries that number to Wait and
 * CancelAndWait. Either of them removes the record once the driver has finished; after a timeout
 * it stays, so the caller must wait again or cancel before freeing the buffers. mutex_ guards the
 * map and the numbering.
 */
#include "platform/windows/WindowsStorageStack.h"

#include <string>

#include "platform/windows/Win32.h"

namespace flox::platform::windows {

// The OVERLAPPED record and its event must stay where they are until the request is
// finished: the driver writes into them.
struct WindowsStorageStack::PendingRequest {
  OVERLAPPED overlapped {};
  ~PendingRequest() {
    if (overlapped.hEvent != nullptr) ::CloseHandle(overlapped.hEvent);
  }
};

namespace {

HANDLE ToNative(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

WindowsStorageStack::WindowsStorageStack() = default;

// Defaulted here because destroying the records in pending_ needs the full definition of
// PendingRequest.
WindowsStorageStack::~WindowsStorageStack() = default;

Handle WindowsStorageStack::Open(std::wstring_view devicePath, Access access, bool overlapped) {
  const std::wstring path(devicePath);
  const DWORD rights = access == Access::ReadWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  HANDLE handle = ::CreateFileW(path.c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                overlapped ? FILE_FLAG_OVERLAPPED : 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Kept for opens alone; DeviceIoControl and Wait hand their errors back directly.
    lastOpenError_.Set(::GetLastError());
    return kInvalidHandle;
  }
  return reinterpret_cast<Handle>(handle);
}

void WindowsStorageStack::Close(Handle handle) {
  if (handle != kInvalidHandle) ::CloseHandle(ToNative(handle));
}

IoResult WindowsStorageStack::DeviceIoControl(Handle handle, std::uint32_t controlCode, void* inBuffer,
                                              std::uint32_t inSize, void* outBuffer, std::uint32_t outSize,
                                              Overlapped* overlapped) {
  IoResult result;
  DWORD bytes = 0;
  if (overlapped == nullptr) {
    result.ok = ::DeviceIoControl(ToNative(handle), controlCode, inBuffer, inSize, outBuffer, outSize, &bytes,
                                  nullptr) != FALSE;
    result.bytesReturned = bytes;
    if (!result.ok) result.lastError = ::GetLastError();
    return result;
  }

  auto request = std::make_unique<PendingRequest>();
  // Manual reset: the event stays signalled after a wait has seen it, so asking for the outcome
  // afterwards does not block.
  request->overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (request->overlapped.hEvent == nullptr) {
    result.lastError = ::GetLastError();
    return result;
  }
  result.ok = ::DeviceIoControl(ToNative(handle), controlCode, inBuffer, inSize, outBuffer, outSize, &bytes,
                                &request->overlapped) != FALSE;
  // Finished at once: nothing is pending, the record goes with this scope and the caller has
  // nothing to wait for.
  if (result.ok) {
    result.bytesReturned = bytes;
    return result;
  }
  result.lastError = ::GetLastError();
  if (result.lastError == ERROR_IO_PENDING) {
    const std::lock_guard lock(mutex_);
    overlapped->request = nextRequest_++;
    overlapped->pending = true;
    // Only the pointer moves into the map; the OVERLAPPED keeps the address the driver was given.
    pending_.emplace(overlapped->request, std::move(request));
  }
  return result;
}

WaitResult WindowsStorageStack::Wait(Handle handle, Overlapped& overlapped, std::uint32_t milliseconds,
                                     std::uint32_t& bytesReturned, std::uint32_t& lastError) {
  bytesReturned = 0;
  PendingRequest* found = overlapped.pending ? FindPending(overlapped.request) : nullptr;
  if (found == nullptr) {
    lastError = ERROR_INVALID_PARAMETER;
    return WaitResult::Failed;
  }
  OVERLAPPED& native = found->overlapped;
  switch (::WaitForSingleObject(native.hEvent, milliseconds)) {
    case WAIT_OBJECT_0: {
      DWORD bytes = 0;
      const bool ok = ::GetOverlappedResult(ToNative(handle), &native, &bytes, FALSE) != FALSE;
      const DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();
      // The error was read above, since closing the event here could overwrite the thread's last
      // error.
      ErasePending(overlapped.request);
      overlapped.pending = false;
      if (!ok) {
        lastError = error;
        return WaitResult::Failed;
      }
      bytesReturned = bytes;
      return WaitResult::Signalled;
    }
    // The request is still running; its record and the pending flag stay, and lastError is left as
    // it was.
    case WAIT_TIMEOUT: return WaitResult::TimedOut;
    default: lastError = ::GetLastError(); return WaitResult::Failed;
  }
}

void WindowsStorageStack::CancelAndWait(Handle handle, Overlapped& overlapped) {
  if (PendingRequest* found = FindPending(overlapped.request)) {
    OVERLAPPED& native = found->overlapped;
    ::CancelIoEx(ToNative(handle), &native);
    // Waiting for the outcome is what tells that the driver has let go of the buffers.
    DWORD bytes = 0;
    ::GetOverlappedResult(ToNative(handle), &native, &bytes, TRUE);
    ErasePending(overlapped.request);
  }
  overlapped.pending = false;
}

// The pointer is used after the lock is released, so one request must not be waited for and
// cancelled from two threads at once.
WindowsStorageStack::PendingRequest* WindowsStorageStack::FindPending(std::uint64_t request) {
  const std::lock_guard lock(mutex_);
  const auto found = pending_.find(request);
  return found == pending_.end() ? nullptr : found->second.get();
}

void WindowsStorageStack::ErasePending(std::uint64_t request) {
  const std::lock_guard lock(mutex_);
  pending_.erase(request);
}

std::uint32_t WindowsStorageStack::LastError() const { return lastOpenError_.Get(); }

std::wstring WindowsStorageStack::LogicalDriveStrings() {
  wchar_t buffer[256] = {};
  const DWORD length = ::GetLogicalDriveStringsW(256, buffer);
  if (length == 0 || length > 256) return {};
  return std::wstring(buffer, length);
}

}  // namespace flox::platform::windows
