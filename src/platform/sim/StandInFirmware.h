#pragma once
// The stand-in firmware images the build generates in place of the maker's images. Only
// the simulated drive reads the header: it takes an image only when the magic, the form
// factor, the length and the CRC-32 agree, and then reports Revision as its firmware.
#include <cstddef>
#include <cstdint>

namespace flox::platform::sim {

struct StandInFirmwareHeader {
  char Magic[8];              // kStandInMagic
  char Revision[8];           // firmware revision the image carries, blank-padded
  std::uint32_t FormFactor;   // IDENTIFY word 168 of the drives the image is meant for
  std::uint32_t ImageLength;  // whole image, header included, in bytes
  std::uint32_t Crc32;        // CRC-32 of the bytes that follow the header
  std::uint32_t Reserved;
};
static_assert(sizeof(StandInFirmwareHeader) == 32);
static_assert(offsetof(StandInFirmwareHeader, Revision) == 8);
static_assert(offsetof(StandInFirmwareHeader, FormFactor) == 16);
static_assert(offsetof(StandInFirmwareHeader, ImageLength) == 20);
static_assert(offsetof(StandInFirmwareHeader, Crc32) == 24);

inline constexpr char kStandInMagic[8] = {'V', 'N', 'X', 'S', 'I', 'M', 'F', 'W'};

}  // namespace flox::platform::sim
