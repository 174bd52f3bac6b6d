#pragma once
// Recognition of the maker's NVMe drives: the disk object of the class the drive catalog
// gives its model number, filled from its Identify controller data and its scan record.
#include <memory>
#include <string_view>

#include "discovery/DiskScanInfo.h"
#include "discovery/DriveCatalog.h"
#include "disk/Disk.h"

namespace flox {

// A new disk object of an NVMe class for the drive whose 4096 bytes of Identify controller
// data the record points to, with its host interface; never null. Bytes the record does
// not hold count as zero.
std::unique_ptr<CDisk> CreateNVMeDisk(const DiskScanInfo& info);

}  // namespace flox
