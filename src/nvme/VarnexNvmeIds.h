#pragma once
// The fixed 16-bit identifiers of the maker's NVMe controllers, in one place. Each Morvin
// family has two product identifiers, one for each pair of its model rows. Nothing in the
// library compares them; they are reported as the disk's product and vendor identifiers.
#include <cstdint>

namespace flox::varnex_ids {

inline constexpr std::int32_t kVendor = 0xF1A0;
inline constexpr std::int32_t kTalvex = 0x3010;
inline constexpr std::int32_t kMorvinFirst = 0x4010;
inline constexpr std::int32_t kMorvinSecond = 0x4011;
inline constexpr std::int32_t kMorvinPlusFirst = 0x5010;
inline constexpr std::int32_t kMorvinPlusSecond = 0x5011;
inline constexpr std::int32_t kMorvin2First = 0x6010;
inline constexpr std::int32_t kMorvin2Second = 0x6011;

}  // namespace flox::varnex_ids
