#pragma once
// The drive health verdict shown after an update.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "health/SmartInfo.h"

namespace flox {

inline constexpr std::wstring_view kHealthyDrive = L"Healthy Drive";
inline constexpr std::wstring_view kNeedToReplace = L"Need to Replace";

// "Need to Replace" when the raw value of attribute position 12 makes up half or more of
// the sum of the raw values of positions 12 and 13, else "Healthy Drive". The positions
// are used whatever attribute ids they carry.
std::wstring EvaluateHealth(std::span<const std::uint8_t, kSmartPageSize> smartData);

}  // namespace flox
