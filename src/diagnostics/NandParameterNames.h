#pragma once
// The names of the 73 NAND parameters, by index: the rows of the firmware-parameter CSV.
#include <array>
#include <string_view>

#include "platform/wire/VarnexVendor.h"

namespace flox::diagnostics {

extern const std::array<std::wstring_view, platform::wire::kNandParameterCount> kNandParameterNames;

// Indexes the exports read.
inline constexpr std::size_t kNandFirstUserBlock = 50;
inline constexpr std::size_t kNandFirstUserSlcBlock = 65;
inline constexpr std::size_t kNandFirstUserTlcBlock = 66;

}  // namespace flox::diagnostics
