#include "discovery/ProductNames.h"

#include <algorithm>

namespace flox {
namespace {

// The product names are plain ASCII, so folding ASCII letters is all a comparison needs;
// no other character of the code page folds onto one of theirs.
wchar_t FoldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c; }

bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](wchar_t x, wchar_t y) { return FoldAscii(x) == FoldAscii(y); });
}

}  // namespace

bool IsProductName(std::wstring_view modelName) {
  return std::any_of(kProductNames.begin(), kProductNames.end(),
                     [&](std::wstring_view name) { return EqualIgnoringCase(modelName, name); });
}

}  // namespace flox
