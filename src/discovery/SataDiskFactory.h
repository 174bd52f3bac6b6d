#pragma once
// Recognition of SATA drives: the class of disk object a drive gets by its model number,
// and the disk object filled from its IDENTIFY DEVICE data and its scan record.
#include <memory>
#include <string_view>

#include "discovery/DiskScanInfo.h"
#include "disk/Disk.h"

namespace flox {

enum class SataDiskClass {
  SataBase,        // CDiskSataBase: any other maker's drive
  VarnexBase,      // CDiskSataVarnexBase
  VarnexBootMode,  // CDiskSataVarnexBootMode
  VarnexQX211,
  VarnexQX213,
  VarnexQX301,
  VarnexQB301,
};

// The class for a trimmed model number (texts compared with letter case).
SataDiskClass ChooseSataDiskClass(std::wstring_view modelNumber);

// A new disk object for the drive whose 512 bytes of IDENTIFY DEVICE data the record
// points to; never null. Bytes the record does not hold count as zero.
std::unique_ptr<CDisk> CreateSataDisk(const DiskScanInfo& info);

}  // namespace flox
