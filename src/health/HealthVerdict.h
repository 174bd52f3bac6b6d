#pragma once
// The drive health verdict shown after an update.
#include <array>
#include <cstddef>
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

// One of the two attributes the verdict weighs: its position, the id it carries and its
// raw value.
struct HealthInput {
  std::size_t position = 0;
  std::uint8_t id = 0;
  std::uint64_t raw = 0;
};

// The two attributes the verdict comes from, positions 12 and 13 in this order.
std::array<HealthInput, 2> HealthVerdictInputs(std::span<const std::uint8_t, kSmartPageSize> smartData);

}  // namespace flox
