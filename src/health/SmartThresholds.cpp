#include "health/SmartThresholds.h"

#include "health/SmartAttributeNames.h"
#include "log/Format.h"

namespace flox {
namespace {

// The threshold the drive gives for an attribute: the threshold page names each entry's
// attribute, and a drive need not list them in the order of its data page. 0 (no
// threshold) when the page does not list the attribute.
std::uint8_t ThresholdOf(const CSataSMARTInfo& smart, std::uint8_t id) {
  for (std::size_t position = 0; position < kSmartAttributeCount; ++position) {
    const std::size_t offset = SmartAttributeOffset(position);
    if (smart.Thresholds[offset + platform::wire::kSmartAttributeId] == id) {
      return smart.Thresholds[offset + platform::wire::kSmartAttributeThreshold];
    }
  }
  return 0;
}

}  // namespace

std::vector<SmartThresholdCrossing> SmartThresholdCrossings(const CSataSMARTInfo& smart, std::int32_t customerCode) {
  std::vector<SmartThresholdCrossing> crossings;
  for (std::size_t position = 0; position < kSmartAttributeCount; ++position) {
    const std::size_t offset = SmartAttributeOffset(position);
    const std::uint8_t id = smart.Data[offset + platform::wire::kSmartAttributeId];
    const std::uint8_t current = smart.Data[offset + platform::wire::kSmartAttributeCurrent];
    if (id == 0) continue;
    const std::uint8_t threshold = ThresholdOf(smart, id);
    if (threshold == 0 || current > threshold) continue;
    crossings.push_back({id, GetSmartAttributeName(id, customerCode), current, threshold});
  }
  return crossings;
}

std::wstring SmartThresholdCrossingsText(const std::vector<SmartThresholdCrossing>& crossings) {
  std::wstring text;
  for (const SmartThresholdCrossing& crossing : crossings) {
    if (!text.empty()) text += L", ";
    text += FormatText(L"%d %s (%d <= %d)", crossing.id, crossing.name, crossing.current, crossing.threshold);
  }
  return text;
}

}  // namespace flox
