#include "platform/FileLock.h"

#include <optional>
#include <string>

#include "platform/FileSystem.h"
#include "platform/windows/Win32.h"

namespace flox::platform {

FileLock::~FileLock() { Release(); }

FileLock::Outcome FileLock::Acquire(std::wstring_view path) {
  Release();
  // The same refusal of paths that do not name one file unchanged as every file function.
  if (!FileSystemName(path)) return Outcome::CannotOpen;
  const std::wstring name(path);
  // Shared opening, so that a second copy reaches LockFileEx and learns that the lock is
  // taken; the kernel releases the lock when the handle closes, however the process ends.
  HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    file = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) return Outcome::CannotOpen;
  OVERLAPPED at {};
  if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    ::CloseHandle(file);
    return Outcome::HeldElsewhere;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return Outcome::Held;
}

void FileLock::Release() {
  if (handle_ == kNone) return;
  ::CloseHandle(reinterpret_cast<HANDLE>(handle_));  // closing the handle releases the lock
  handle_ = kNone;
}

}  // namespace flox::platform
