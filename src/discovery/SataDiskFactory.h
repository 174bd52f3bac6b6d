#pragma once
// Recognition of SATA drives: the disk object of the class the drive catalog gives its
// model number, filled from its IDENTIFY DEVICE data and its scan record.
#include <memory>
#include <string_view>

#include "discovery/DiskScanInfo.h"
#include "discovery/DriveCatalog.h"
#include "disk/Disk.h"

namespace flox {

// A new disk object for the drive whose 512 bytes of IDENTIFY DEVICE data the record
// points to; never null. Bytes the record does not hold count as zero.
std::unique_ptr<CDisk> CreateSataDisk(const DiskScanInfo& info);
// The same, of a class chosen by the caller rather than by the model number: for a drive
// whose model number no longer tells what it is.
std::unique_ptr<CDisk> CreateSataDiskAs(const DiskScanInfo& info, SataDiskClass diskClass);

}  // namespace flox
