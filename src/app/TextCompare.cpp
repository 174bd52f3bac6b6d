/*
 * Texts of different length are unequal at once; otherwise characters are compared lower-cased
 * under the current C locale.
 */
#include "app/TextCompare.h"

#include <algorithm>
#include <cwctype>

namespace flox {

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
           return std::towlower(static_cast<wint_t>(x)) == std::towlower(static_cast<wint_t>(y));
         });
}

}  // namespace flox
