#pragma once
// Device I/O control as every transport, disk and request sends it: the storage stack's
// call, and, when the system refused the request with an account of its own
// (IStorageStack::LastRefusal), that account as an "[ERROR]" line in the log, before the
// caller logs what the failure means to it. The platform writes no log itself.
#include <cstdint>

#include "platform/StorageStack.h"

namespace flox {

platform::IoResult SendDeviceControl(platform::Handle handle, std::uint32_t controlCode, void* inBuffer,
                                     std::uint32_t inSize, void* outBuffer, std::uint32_t outSize,
                                     platform::Overlapped* overlapped);

}  // namespace flox
