#pragma once
// The four product names this tool updates; only drives that report one of them are kept,
// and the supported-model table names its rows by them.
#include <array>
#include <string_view>

namespace flox {

inline constexpr std::wstring_view kProductName128GB = L"Varnex QX211 SATA 128GB";
inline constexpr std::wstring_view kProductName256GB = L"Varnex QX211 SATA 256GB";
inline constexpr std::wstring_view kProductName512GB = L"Varnex QX211 SATA 512GB";
inline constexpr std::wstring_view kProductName1TB = L"Varnex QX211 SATA 1TB";

// In the order the scan compares them.
inline constexpr std::array<std::wstring_view, 4> kProductNames = {
    kProductName256GB,
    kProductName512GB,
    kProductName1TB,
    kProductName128GB,
};

// True when the (already trimmed) model name is one of the product names, compared as
// whole texts without regard to letter case.
bool IsProductName(std::wstring_view modelName);

}  // namespace flox
