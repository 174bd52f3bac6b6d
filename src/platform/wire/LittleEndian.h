#pragma once
// Little-endian fields of device data (IDENTIFY words, SMART raw values, log pages, RAID
// buffers): read and written byte by byte, so that neither the host's byte order nor the
// alignment of the buffer matters. Callers check that the field lies inside their buffer.
#include <cstddef>
#include <cstdint>

namespace flox::platform::wire {

// The `width` bytes at `bytes` (at most 8) as one unsigned value.
constexpr std::uint64_t ReadLe(const std::uint8_t* bytes, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

constexpr std::uint16_t ReadLe16(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(ReadLe(bytes, 2)); }
constexpr std::uint32_t ReadLe32(const std::uint8_t* bytes) { return static_cast<std::uint32_t>(ReadLe(bytes, 4)); }
constexpr std::uint64_t ReadLe64(const std::uint8_t* bytes) { return ReadLe(bytes, 8); }

// Writes the low `width` bytes of value (at most 8).
constexpr void WriteLe(std::uint8_t* bytes, std::size_t width, std::uint64_t value) {
  for (std::size_t i = 0; i < width; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

constexpr void WriteLe16(std::uint8_t* bytes, std::uint16_t value) { WriteLe(bytes, 2, value); }
constexpr void WriteLe32(std::uint8_t* bytes, std::uint32_t value) { WriteLe(bytes, 4, value); }
constexpr void WriteLe64(std::uint8_t* bytes, std::uint64_t value) { WriteLe(bytes, 8, value); }

}  // namespace flox::platform::wire
