#pragma once
// The drives flox-service can work on: every disk object the scan kept, numbered as flox
// numbers them in its No column (the physical drive number).
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "app/MachineSession.h"
#include "disk/Disk.h"

namespace flox::service {

// The disks with this drive number among those the disk manager holds: none, one, or
// several when the number is that of a RAID adapter's drive whose members were found
// through the adapter (flox shows each member with the adapter drive's number).
std::vector<CDisk*> DrivesNumbered(std::int32_t driveNumber);

// One line per drive: number, model, serial, firmware, capacity and, when the machine
// shows one, its device node. A note when there is none.
void ListDrives(std::ostream& out, const DeviceNodeLookup& deviceNode);

// "drive N (model, serial)" for messages.
std::wstring DescribeDrive(const CDisk& disk);

}  // namespace flox::service
