#pragma once
// The layout of the SMART READ DATA and SMART READ THRESHOLDS pages: 512 bytes, a revision
// word, then 30 attribute positions of 12 bytes from byte 2. In the data page a position
// holds the id, the flag word (little-endian as the drive sends it), the current and worst
// values and six raw bytes, least significant first; in the thresholds page the threshold
// follows the id.
#include <cstddef>

namespace flox::platform::wire {

inline constexpr std::size_t kSmartPageSize = 512;
inline constexpr std::size_t kSmartAttributeCount = 30;
inline constexpr std::size_t kSmartAttributeFirstByte = 2;
inline constexpr std::size_t kSmartAttributeSize = 12;

// Within a position.
inline constexpr std::size_t kSmartAttributeId = 0;
inline constexpr std::size_t kSmartAttributeFlags = 1;
inline constexpr std::size_t kSmartAttributeThreshold = 1;  // thresholds page
inline constexpr std::size_t kSmartAttributeCurrent = 3;
inline constexpr std::size_t kSmartAttributeWorst = 4;
inline constexpr std::size_t kSmartAttributeRawOffset = 5;
inline constexpr std::size_t kSmartAttributeRawBytes = 6;

// Byte offset of attribute position i in either page.
constexpr std::size_t SmartAttributeOffset(std::size_t position) {
  return kSmartAttributeFirstByte + kSmartAttributeSize * position;
}

// The positions end where the data page's off-line collection status begins.
static_assert(SmartAttributeOffset(kSmartAttributeCount) == 362);
static_assert(kSmartAttributeRawOffset + kSmartAttributeRawBytes < kSmartAttributeSize);

}  // namespace flox::platform::wire
