#pragma once
// Comparison of texts without regard to letter case, as the window's rules make it.
#include <string_view>

namespace flox {

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b);

}  // namespace flox
