// A SATA drive's "smart" section: attributes, or the two recorded pages.
#include <algorithm>

#include "platform/sim/MachineFields.h"
#include "platform/sim/MachineSections.h"

namespace flox::platform::sim {
using namespace machine_fields;

// Takes one of two forms: both recorded pages, copied as they are, or a revision with a list of
// attributes. Without a "smart" section the defaults of SmartSettings are returned.
SmartSettings ReadSmart(const Json& drive, const std::string& where) {
  SmartSettings smart;
  const Json* node = Find(drive, "smart");
  if (node == nullptr) return smart;
  const std::string place = Member(where, "smart");
  CheckKeys(*node, place, {"revision", "attributes", "data_hex", "thresholds_hex", "comment"});
  const Json* dataHex = Find(*node, "data_hex");
  const Json* thresholdsHex = Find(*node, "thresholds_hex");
  if (dataHex != nullptr || thresholdsHex != nullptr) {
    if (dataHex == nullptr || thresholdsHex == nullptr) Fault(place, "needs both \"data_hex\" and \"thresholds_hex\"");
    // The recorded form returns before these keys would be read, so refusing them keeps them from
    // being silently ignored.
    for (const char* key : {"revision", "attributes"}) {
      if (Find(*node, key) != nullptr) Fault(Member(place, key), "cannot stand beside the recorded pages");
    }
    // The pages must exist before std::copy writes through their iterators.
    smart.dataPage.emplace();
    smart.thresholdsPage.emplace();
    // Both pages must be exactly 512 bytes long, so no part of a page is left unfilled.
    const std::vector<std::uint8_t> data = HexBytes(*dataHex, Member(place, "data_hex"), 512, 512);
    const std::vector<std::uint8_t> limits = HexBytes(*thresholdsHex, Member(place, "thresholds_hex"), 512, 512);
    std::copy(data.begin(), data.end(), smart.dataPage->begin());
    std::copy(limits.begin(), limits.end(), smart.thresholdsPage->begin());
    return smart;
  }
  smart.revision = static_cast<std::uint16_t>(Integer(*node, place, "revision", 0, 0xFFFF, 1));
  const Json* attributes = Find(*node, "attributes");
  if (attributes == nullptr) return smart;
  const std::string list = Member(place, "attributes");
  if (RequireArray(*attributes, list).size() > kSmartPositions) {
    Fault(list, "holds more than " + std::to_string(kSmartPositions) + " attributes");
  }
  // Attributes keep the order of the list. An id of 0 and repeated ids are accepted.
  for (std::size_t i = 0; i < attributes->size(); ++i) {
    const Json& entry = (*attributes)[i];
    const std::string at = Element(list, i);
    CheckKeys(entry, at, {"id", "flags", "current", "worst", "raw", "threshold", "comment"});
    SmartAttribute attribute;
    attribute.id = static_cast<std::uint8_t>(RequiredInteger(entry, at, "id", 0, 255));
    attribute.flags = static_cast<std::uint16_t>(Integer(entry, at, "flags", 0, 0xFFFF, 0));
    attribute.current = static_cast<std::uint8_t>(Integer(entry, at, "current", 0, 255, 100));
    // Falls back to the current value just read, so "current" must come first. {"id": 5,
    // "current": 90} gives a worst value of 90, with flags, raw and threshold at 0.
    attribute.worst = static_cast<std::uint8_t>(Integer(entry, at, "worst", 0, 255, attribute.current));
    attribute.raw =
        static_cast<std::uint64_t>(Integer(entry, at, "raw", 0, static_cast<std::int64_t>(kMaxSmartRaw), 0));
    attribute.threshold = static_cast<std::uint8_t>(Integer(entry, at, "threshold", 0, 255, 0));
    smart.attributes.push_back(attribute);
  }
  return smart;
}

}  // namespace flox::platform::sim
