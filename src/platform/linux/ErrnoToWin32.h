#pragma once
// The operating-system error codes the rest of the system records and compares are
// Windows' (StorageStack.h); this is how the kernel's errno values read in that numbering.
#include <cstdint>

namespace flox::platform::linux_ {

// errno (positive) → Win32 error code. Unknown values become kIoDevice, the general
// "the device I/O failed".
std::uint32_t Win32ErrorFromErrno(int error);

}  // namespace flox::platform::linux_
