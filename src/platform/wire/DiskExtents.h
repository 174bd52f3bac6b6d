#pragma once
// The volume and disk size requests: VOLUME_DISK_EXTENTS and DISK_GEOMETRY_EX.
#include <cstddef>
#include <cstdint>

namespace flox::platform::wire {

// VOLUME_DISK_EXTENTS with room for one extent.
struct VolumeDiskExtents {
  std::uint32_t NumberOfDiskExtents;
  std::uint32_t Padding;
  std::uint32_t DiskNumber;
  std::uint32_t Padding2;
  std::int64_t StartingOffset;
  std::int64_t ExtentLength;
};
static_assert(sizeof(VolumeDiskExtents) == 32);
static_assert(offsetof(VolumeDiskExtents, DiskNumber) == 8);
static_assert(offsetof(VolumeDiskExtents, StartingOffset) == 16);
static_assert(offsetof(VolumeDiskExtents, ExtentLength) == 24);

// DISK_GEOMETRY_EX with a one-byte data tail.
struct DiskGeometryEx {
  std::int64_t Cylinders;
  std::uint32_t MediaType;
  std::uint32_t TracksPerCylinder;
  std::uint32_t SectorsPerTrack;
  std::uint32_t BytesPerSector;
  std::int64_t DiskSize;
  std::uint8_t Data[8];
};
static_assert(sizeof(DiskGeometryEx) == 40);
static_assert(offsetof(DiskGeometryEx, DiskSize) == 24);

}  // namespace flox::platform::wire
