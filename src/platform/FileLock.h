#pragma once
// An exclusive lock on a file, held for as long as this object lives. The operating system
// releases it when the process ends, however it ends (killed, crashed), so a lock file never
// has to be cleaned up by hand. Portable interface; each operating system implements it in
// its own folder (posix/: flock on a descriptor of the file, which is removed again when its
// holder lets go; a file left by a holder that was killed is taken over by the next run).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace flox::platform {

class FileLock {
 public:
  enum class Outcome {
    Held,           // this object holds the lock now
    HeldElsewhere,  // another process (or another FileLock) holds it
    NotOurs,        // something else stands under the name (a link, a FIFO, a file of another
                    // user), or, as root, the folder is not root's alone; nothing is held
    CannotOpen,     // nothing is there and the file cannot be created; nothing is held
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
  std::string path_;  // the system's name of the file held (posix/)
};

// Where the programs keep their lock files. On POSIX systems, as root: "flox" in /run (or,
// on minimal images and initramfs shells without it, /var/run, then /tmp), a folder of the
// tool's own made 0755 and used only while it is root's alone. Other users: the first of
// the candidates that is a folder (/run/lock, then /var/lock, then /tmp), or the last
// candidate when none is. On Windows the candidates are not used: the folder is the
// system's temporary folder.
std::wstring LockFolder();
std::wstring LockFolder(std::span<const std::wstring_view> candidates);

// The lock file that stands for the file at path however it is reached (a symbolic link,
// another name, a relative path): named in LockFolder() after the file itself (its device
// and inode on POSIX systems, its volume and file index on Windows). Nothing when the file
// cannot be looked at.
std::optional<std::wstring> LockFileForFile(std::wstring_view path);

// A machine's LockDrives over a lock file: true with an empty problem when the lock is
// held; false with kDrivesInUseMessage when another copy holds it, and false with a
// problem that names the file when something that is not this program's lock stands under
// its name (it could keep other copies neither out nor in). When nothing is there and the
// lock file cannot be created, the program goes on (refusing would make the tool useless
// on a read-only system where it runs alone): true, with a problem that says the drives
// are not locked, which the program must show and log before it sends anything.
bool LockDrivesWithFile(FileLock& lock, std::wstring_view path, std::wstring& problem);

}  // namespace flox::platform
