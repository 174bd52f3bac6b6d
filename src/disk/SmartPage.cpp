#include "disk/SmartPage.h"

#include <utility>

namespace flox {
namespace {

using platform::wire::kSmartAttributeCount;
using platform::wire::kSmartAttributeFlags;
using platform::wire::kSmartPageSize;
using platform::wire::SmartAttributeOffset;

constexpr std::size_t kRevision = 0;
constexpr std::size_t kOfflineCollectionTime = 364;
constexpr std::size_t kSmartCapability = 368;

void SwapWord(std::span<std::uint8_t, kSmartPageSize> page, std::size_t offset) {
  std::swap(page[offset], page[offset + 1]);
}

}  // namespace

void SwapSmartDataWords(std::span<std::uint8_t, kSmartPageSize> page) {
  SwapWord(page, kRevision);
  SwapWord(page, kOfflineCollectionTime);
  SwapWord(page, kSmartCapability);
  for (std::size_t position = 0; position < kSmartAttributeCount; ++position) {
    SwapWord(page, SmartAttributeOffset(position) + kSmartAttributeFlags);
  }
}

}  // namespace flox
