/*
 * Turns a Win32 error code into the C library's message for it, by way of the errno value that
 * comes closest. A code without such a value gives empty text.
 */
#include "platform/SystemMessage.h"

#include <cerrno>
#include <cstring>

#include "platform/StorageStack.h"
#include "platform/TextCodec.h"

namespace flox::platform {
namespace {

// The errno whose C library text says what the Win32 code says; 0 when none does.
int ErrnoOf(std::uint32_t win32Code) {
  switch (win32Code) {
    case win32::kInvalidFunction: return ENOSYS;
    case win32::kFileNotFound: return ENOENT;
    case win32::kAccessDenied: return EACCES;
    case win32::kInvalidHandle: return EBADF;
    case win32::kNotEnoughMemory: return ENOMEM;
    case win32::kNotReady: return ENOMEDIUM;
    case win32::kNotSupported: return EOPNOTSUPP;
    case win32::kInvalidParameter: return EINVAL;
    case win32::kSemTimeout: return ETIMEDOUT;
    case win32::kInsufficientBuffer: return ENOBUFS;
    case win32::kOperationAborted: return ECANCELED;
    case win32::kIoPending: return EINPROGRESS;
    case win32::kIoDevice: return EIO;
    default: return 0;
  }
}

}  // namespace

std::wstring SystemMessageText(std::uint32_t win32Code) {
  const int error = ErrnoOf(win32Code);
  // Success has no case in the switch either, so it ends here with empty text instead of
  // strerror's text for 0. kIoDevice, for one, goes on as EIO.
  if (error == 0) return {};
  return Utf8ToWide(std::strerror(error));
}

}  // namespace flox::platform
