#pragma once
// The drives flox-service can work on: every drive the scan identified, numbered as flox
// numbers them in its No column (the physical drive number), with what the drive catalog
// knows of each.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/MachineSession.h"
#include "disk/Disk.h"

namespace flox::service {

// Every drive the scan identified, in drive-number order: the drives flox lists, the
// maker's others and other makers' drives, SATA and NVMe.
std::vector<CDisk*> ScannedDrives();

// The drives with this drive number and/or this serial number (compared whole, letter case
// counting): none, one, or several when the number is that of a RAID adapter's drive whose
// members were found through the adapter (flox shows each member with the adapter drive's
// number) and no serial number tells them apart.
std::vector<CDisk*> SelectDrives(std::optional<std::int32_t> driveNumber, const std::optional<std::wstring>& serial);

// One line per drive: number, bus, model, serial, firmware, capacity, the kind of drive the
// catalog knows it as ("unknown" for one it does not know) and, when the machine shows one,
// its device node. A note when there is none.
void ListDrives(std::ostream& out, const DeviceNodeLookup& deviceNode);

// "drive N (model, serial)" for messages.
std::wstring DescribeDrive(const CDisk& disk);

}  // namespace flox::service
