#include "platform/FileLock.h"

#include <cwchar>
#include <optional>
#include <string>

#include "platform/FileSystem.h"
#include "platform/windows/Win32.h"

namespace flox::platform {

std::wstring LockFolder() {
  wchar_t folder[MAX_PATH + 1] = {};
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
  std::wstring path(folder, length > 0 && length <= MAX_PATH ? length : 0);
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  return path;
}

std::wstring LockFolder(std::span<const std::wstring_view>) { return LockFolder(); }

std::optional<std::wstring> LockFileForFile(std::wstring_view path) {
  if (!FileSystemName(path)) return std::nullopt;
  const std::wstring name(path);
  const windows::ScopedHandle file(::CreateFileW(name.c_str(), 0,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  BY_HANDLE_FILE_INFORMATION information {};
  if (!file.Valid() || !::GetFileInformationByHandle(file.Get(), &information)) return std::nullopt;
  wchar_t lock[64];
  std::swprintf(lock, 64, L"\\flox-machine-%lx-%lx%08lx.lock", information.dwVolumeSerialNumber,
                information.nFileIndexHigh, information.nFileIndexLow);
  return LockFolder() + lock;
}

FileLock::~FileLock() { Release(); }

FileLock::Outcome FileLock::Acquire(std::wstring_view path) {
  Release();
  // The same refusal of paths that do not name one file unchanged as every file function.
  if (!FileSystemName(path)) return Outcome::CannotOpen;
  const std::wstring name(path);
  // Shared opening, so that a second copy reaches LockFileEx and learns that the lock is
  // taken; the kernel releases the lock when the handle closes, however the process ends.
  HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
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
