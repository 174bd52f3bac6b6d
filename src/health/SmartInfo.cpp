/*
 * Turns the raw SMART pages held by the object into rows of display text, packed without gaps.
 * Data and Thresholds must be filled before Parse runs, and only the first Count entries are valid
 * afterwards.
 */
#include "health/SmartInfo.h"

#include "health/SmartAttributeNames.h"
#include "log/Format.h"

namespace flox {
namespace {

// After the flag word exchange the word's low byte follows its high byte.
constexpr std::size_t kFlagsLow = platform::wire::kSmartAttributeFlags + 1;
// Tested on the low flag byte: 0x32 has this bit set and shows "Always", 0x30 shows "Offline".
constexpr std::uint8_t kFlagUpdatedOnline = 0x02;

}  // namespace

std::int32_t CSataSMARTInfo::Parse(std::int32_t customerCode) {
  Count = 0;
  for (std::size_t position = 0; position < kSmartAttributeCount; ++position) {
    const std::uint8_t* attribute = Data.data() + SmartAttributeOffset(position);
    const std::uint8_t id = attribute[platform::wire::kSmartAttributeId];
    if (id == 0) continue;
    const std::uint8_t flags = attribute[kFlagsLow];
    const std::uint8_t* raw = attribute + kSmartAttributeRawOffset;

    // Count never exceeds position, so the index stays inside Entries; used positions 0 and 2 with
    // 1 empty fill rows 0 and 1.
    SmartAttributeEntry& entry = Entries[static_cast<std::size_t>(Count)];
    entry.IdText = FormatText(L"%02X (%d)", id, id);
    entry.CurrentText = FormatText(L"%d", attribute[platform::wire::kSmartAttributeCurrent]);
    entry.WorstText = FormatText(L"%d", attribute[platform::wire::kSmartAttributeWorst]);
    entry.ThresholdText =
        FormatText(L"%d", Thresholds[SmartAttributeOffset(position) + platform::wire::kSmartAttributeThreshold]);
    entry.FlagsText = FormatText(L"%04X", flags);
    entry.Name = GetSmartAttributeName(id, customerCode);
    entry.UpdateText = (flags & kFlagUpdatedOnline) != 0 ? L"Always" : L"Offline";
    // The page stores the low byte first, so the order is reversed: 2A 01 00 00 00 00 reads "00 00
    // 00 00 01 2a".
    entry.RawText = FormatText(L"%02x %02x %02x %02x %02x %02x", raw[5], raw[4], raw[3], raw[2], raw[1], raw[0]);
    ++Count;
  }
  return 1;
}

}  // namespace flox
