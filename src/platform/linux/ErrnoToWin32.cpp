/*
 * Folds groups of errno values into single Win32 codes, so the original errno cannot be recovered
 * from the result.
 */
#include "platform/linux/ErrnoToWin32.h"

#include <cerrno>

#include "platform/StorageStack.h"

namespace flox::platform::linux_ {

// A negated errno, as ISystemCalls::Open returns it, matches no case and would come out as
// kIoDevice.
std::uint32_t Win32ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV: return win32::kFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return win32::kAccessDenied;
    case ENOMEDIUM: return win32::kNotReady;
    case ETIMEDOUT: return win32::kSemTimeout;
    case EINVAL: return win32::kInvalidParameter;
    case ENOMEM: return win32::kNotEnoughMemory;
    case ENOTTY:
    case EOPNOTSUPP: return win32::kNotSupported;
    case EBADF: return win32::kInvalidHandle;
    default: return win32::kIoDevice;
  }
}

}  // namespace flox::platform::linux_
