#pragma once
// CRC-32 as in zip and PNG (reflected polynomial 0xEDB88320, initial and final XOR with
// all ones): the check of the stand-in firmware images. Kept here rather than taken from a
// compression library so that the simulated machine and the image generator build the
// same on every system, the cross-compiled Windows program included.
#include <array>
#include <cstddef>
#include <cstdint>

namespace flox::platform::sim {

namespace detail {
constexpr std::array<std::uint32_t, 256> MakeCrc32Table() {
  std::array<std::uint32_t, 256> table {};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
inline constexpr std::array<std::uint32_t, 256> kCrc32Table = MakeCrc32Table();
}  // namespace detail

// The CRC over bytes that arrive in pieces: start from kCrc32Start, carry the state over
// each piece in order, and finish with Crc32Finish.
inline constexpr std::uint32_t kCrc32Start = 0xFFFFFFFFu;
inline std::uint32_t ContinueCrc32(std::uint32_t state, const std::uint8_t* bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) state = detail::kCrc32Table[(state ^ bytes[i]) & 0xFF] ^ (state >> 8);
  return state;
}
inline constexpr std::uint32_t Crc32Finish(std::uint32_t state) { return state ^ 0xFFFFFFFFu; }

inline std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t length) {
  return Crc32Finish(ContinueCrc32(kCrc32Start, bytes, length));
}

}  // namespace flox::platform::sim
