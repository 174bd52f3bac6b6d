#pragma once
// What the scan (or the RAID search) learned about one drive, handed to a disk factory,
// which copies the fields into the disk object's fields of the same names.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace flox {

struct DiskScanInfo {
  std::int32_t PhysicalDriveNo = -1;
  std::int32_t ScsiPort = -1;
  std::int32_t ScsiBus = -1;
  std::int32_t Transport = -1;
  std::int32_t BusType = 0;
  std::array<std::uint8_t, 8> SasAddress {};
  std::wstring VolumeText = L"Unknown";
  // Identify data owned by the caller: 512 bytes of ATA IDENTIFY DEVICE data, or 4096
  // bytes of NVMe Identify controller data. A factory reads no byte at or past
  // IdentifyDataSize; what lies beyond counts as zero.
  const std::uint8_t* IdentifyData = nullptr;
  std::size_t IdentifyDataSize = 0;
  std::int32_t RaidType = -1;
};

}  // namespace flox
