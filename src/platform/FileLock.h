#pragma once
// An exclusive lock on a file, held for as long as this object lives. The operating system
// releases it when the process ends, however it ends (killed, crashed), so a lock file never
// has to be cleaned up by hand. Portable interface; each operating system implements it in
// its own folder (posix/: flock on a descriptor of the file).
#include <cstdint>
#include <string>
#include <string_view>

namespace flox::platform {

class FileLock {
 public:
  enum class Outcome {
    Held,          // this object holds the lock now
    HeldElsewhere, // another process (or another FileLock) holds it
    CannotOpen,    // the file can be neither opened nor created; nothing is held
  };

  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Opens (or creates) the file and takes the lock without waiting.
  Outcome Acquire(std::wstring_view path);
  void Release();
  bool held() const { return handle_ != kNone; }

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;
};

// A machine's LockDrives over a lock file: true when the lock is held, or when the file can
// be neither opened nor created (its folder is missing or read-only: no other copy can
// hold it there either, so the program goes on without it); false with
// kDrivesInUseMessage when another copy holds it.
bool LockDrivesWithFile(FileLock& lock, std::wstring_view path, std::wstring& problem);

}  // namespace flox::platform
