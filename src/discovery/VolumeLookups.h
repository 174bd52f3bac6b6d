#pragma once
// Volume and size lookups of a physical drive, asked of the storage stack the way Windows
// answers them: drive letters resolved through their volume extents, the size through the
// drive geometry.
#include <cstdint>
#include <string>

namespace flox {

// Physical drive number of the first extent of the volume behind a drive letter; -1 when
// the volume cannot be opened, has no extent, or spans more extents than one.
std::int32_t GetVolumeDiskNumber(wchar_t driveLetter);

// The drive letters whose volumes start on drive driveNumber, in the order the system
// lists its logical drives, joined with ","; "Unallocated" when there is none.
std::wstring GetVolumeText(std::int32_t driveNumber);

// The drive's size in decimal gigabytes, truncated; 0 when it cannot be read.
std::int32_t GetDiskCapacityGB(std::int32_t driveNumber);

}  // namespace flox
