#pragma once
// The OEM part identifier (PPID) in bytes 0-23 of page 0 of the PPID log. In text order it is
// 24 characters: the identifier proper (0-19), a three-character revision (20-22) and a
// space (23). Drives keep it in ATA string order (the two bytes of each word exchanged),
// except that a field that already reads "KR" is text order.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/wire/Ata.h"

namespace flox {

inline constexpr std::uint8_t kPpidLogAddress = platform::wire::kAtaPpidLog;
inline constexpr std::size_t kPpidLogPageSize = 512;
inline constexpr std::size_t kPpidFieldSize = 24;

using PpidLogPage = std::array<std::uint8_t, kPpidLogPageSize>;

// The identifier's 8-bit text (up to its first zero byte) from a page read from the drive.
// An older firmware kept the revision as "0", letter, space, digit in text order; such a
// field is rearranged to letter, "0", digit, space.
std::string PpidTextFromLogPage(std::span<const std::uint8_t, kPpidLogPageSize> page);

// The page that writes currentText (at most 24 bytes, blank-padded) with its revision
// replaced by the first three characters of revision. The field is always written in ATA
// string order, whether or not it starts with "KR", so that a later read gives back the
// text written. Nothing when revision is shorter than three characters.
std::optional<PpidLogPage> BuildPpidLogPage(std::string_view currentText, std::string_view revision);

}  // namespace flox
