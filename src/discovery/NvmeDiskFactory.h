#pragma once
// Recognition of the maker's NVMe drives: the class of disk object a drive gets from its
// model number (model codes first, then the part number's controller character), and the
// disk object filled from its Identify controller data and its scan record.
#include <memory>
#include <string_view>

#include "discovery/DiskScanInfo.h"
#include "disk/Disk.h"

namespace flox {

enum class NvmeDiskClass {
  Base,
  Talvex,
  Morvin,
  MorvinPlus,
  MorvinPlusQP511,
  Morvin2,
  Quillon,
};

// The class for a trimmed model number (texts compared with letter case).
NvmeDiskClass ChooseNvmeDiskClass(std::wstring_view modelNumber);

// A new disk object of an NVMe class for the drive whose 4096 bytes of Identify controller
// data the record points to, with its host interface; never null. Bytes the record does
// not hold count as zero.
std::unique_ptr<CDisk> CreateNVMeDisk(const DiskScanInfo& info);

}  // namespace flox
