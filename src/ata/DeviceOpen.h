#pragma once
// The two handle openers every transport, disk and request uses.
#include "platform/StorageStack.h"

namespace flox {

// "\\.\PhysicalDrive%d", read/write, shared, open-existing, overlapped when asked.
platform::Handle OpenPhysicalDrive(int driveNumber, int overlapped);
// "\\.\Scsi%d:", read/write, shared, open-existing.
platform::Handle OpenScsiPort(int portNumber);

}  // namespace flox
