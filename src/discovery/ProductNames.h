#pragma once
// The four product names this tool updates; only drives that report one of them are kept.
#include <array>
#include <string_view>

namespace flox {

inline constexpr std::array<std::wstring_view, 4> kProductNames = {
    L"Varnex QX211 SATA 256GB",
    L"Varnex QX211 SATA 512GB",
    L"Varnex QX211 SATA 1TB",
    L"Varnex QX211 SATA 128GB",
};

// True when the (already trimmed) model name is one of the product names, compared as
// whole texts without regard to letter case.
bool IsProductName(std::wstring_view modelName);

}  // namespace flox
