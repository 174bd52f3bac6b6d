// A POSIX system has no texts for Win32 error codes: these are the English texts Windows
// gives for the codes the storage stacks of this program report.
#include "platform/SystemErrorText.h"

#include "platform/StorageStack.h"

namespace flox::platform {

std::wstring SystemErrorText(std::uint32_t error) {
  switch (error) {
    case win32::kSuccess: return L"The operation completed successfully.";
    case win32::kInvalidFunction: return L"Incorrect function.";
    case win32::kFileNotFound: return L"The system cannot find the file specified.";
    case win32::kAccessDenied: return L"Access is denied.";
    case win32::kInvalidHandle: return L"The handle is invalid.";
    case win32::kNotEnoughMemory: return L"Not enough memory resources are available to process this command.";
    case win32::kNotReady: return L"The device is not ready.";
    case win32::kNotSupported: return L"The request is not supported.";
    case win32::kInvalidParameter: return L"The parameter is incorrect.";
    case win32::kSemTimeout: return L"The semaphore timeout period has expired.";
    case win32::kInsufficientBuffer: return L"The data area passed to a system call is too small.";
    case win32::kOperationAborted:
      return L"The I/O operation has been aborted because of either a thread exit or an application request.";
    case win32::kIoPending: return L"Overlapped I/O operation is in progress.";
    case win32::kIoDevice: return L"The request could not be performed because of an I/O device error.";
    default: return {};
  }
}

}  // namespace flox::platform
