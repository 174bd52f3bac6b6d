/*
 * Compares the whole model name with each table entry in turn and stops at the first match.
 */
#include "discovery/ProductNames.h"

#include <algorithm>

#include "platform/WideCompare.h"

namespace flox {

bool IsProductName(std::wstring_view modelName) {
  return std::any_of(kProductNames.begin(), kProductNames.end(),
                     [&](std::wstring_view name) { return platform::EqualsIgnoringCase(modelName, name); });
}

}  // namespace flox
