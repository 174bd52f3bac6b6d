#pragma once
// The SMART READ DATA page as the disk hands it out: the revision, the offline collection
// time, the SMART capability and every attribute's flag word stored high byte first.
#include <cstdint>
#include <span>

#include "platform/wire/SmartPage.h"

namespace flox {

// Exchanges the two bytes of those words in place; everything else stays as the drive
// sent it. Applying it twice gives the page back.
void SwapSmartDataWords(std::span<std::uint8_t, platform::wire::kSmartPageSize> page);

}  // namespace flox
