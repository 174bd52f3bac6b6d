/*
 * Forwards calls to inner_ under one mutex, so at most one thread at a time is inside the wrapped
 * stack through this object. LastError is the exception: it reads the thread's own copy, which
 * Open took.
 */
#include "platform/SerializedStorageStack.h"

namespace flox::platform {
namespace {

// The error of the last failed Open on this thread, through whichever serialized stack.
thread_local std::uint32_t lastOpenError = 0;

}  // namespace

Handle SerializedStorageStack::Open(std::wstring_view devicePath, Access access, bool overlapped) {
  const std::lock_guard lock(mutex_);
  const Handle handle = inner_.Open(devicePath, access, overlapped);
  // Read under the same lock as the Open, before another thread's Open can replace the inner
  // stack's error.
  lastOpenError = inner_.LastError();
  return handle;
}

void SerializedStorageStack::Close(Handle handle) {
  const std::lock_guard lock(mutex_);
  inner_.Close(handle);
}

IoResult SerializedStorageStack::DeviceIoControl(Handle handle, std::uint32_t controlCode, void* inBuffer,
                                                 std::uint32_t inSize, void* outBuffer, std::uint32_t outSize,
                                                 Overlapped* overlapped) {
  const std::lock_guard lock(mutex_);
  return inner_.DeviceIoControl(handle, controlCode, inBuffer, inSize, outBuffer, outSize, overlapped);
}

WaitResult SerializedStorageStack::Wait(Handle handle, Overlapped& overlapped, std::uint32_t milliseconds,
                                        std::uint32_t& bytesReturned, std::uint32_t& lastError) {
  // The lock is held for the whole wait: with milliseconds at 5000, other threads' calls,
  // cancellation included, may be held up that long.
  const std::lock_guard lock(mutex_);
  return inner_.Wait(handle, overlapped, milliseconds, bytesReturned, lastError);
}

void SerializedStorageStack::CancelAndWait(Handle handle, Overlapped& overlapped) {
  const std::lock_guard lock(mutex_);
  inner_.CancelAndWait(handle, overlapped);
}

// Needs no lock, since the value belongs to the calling thread; 0 before its first Open.
std::uint32_t SerializedStorageStack::LastError() const { return lastOpenError; }

std::wstring SerializedStorageStack::LogicalDriveStrings() {
  const std::lock_guard lock(mutex_);
  return inner_.LogicalDriveStrings();
}

}  // namespace flox::platform
