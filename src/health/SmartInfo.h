#pragma once
// The SMART attribute table: the data and threshold pages of one read, and one row of
// display texts per used attribute position.
#include <array>
#include <cstdint>
#include <string>

#include "platform/wire/SmartPage.h"

namespace flox {

// Page layout of SMART READ DATA / READ THRESHOLDS.
using platform::wire::kSmartAttributeCount;
using platform::wire::kSmartAttributeFirstByte;
using platform::wire::kSmartAttributeRawBytes;
using platform::wire::kSmartAttributeRawOffset;
using platform::wire::kSmartAttributeSize;
using platform::wire::kSmartPageSize;
using platform::wire::SmartAttributeOffset;

struct SmartAttributeEntry {
  std::wstring IdText;         // "%02X (%d)"
  std::wstring CurrentText;    // "%d"
  std::wstring WorstText;      // "%d"
  std::wstring ThresholdText;  // "%d"
  std::wstring FlagsText;      // low byte of the flag word, "%04X"
  std::wstring Name;
  std::wstring UpdateText;  // "Always" or "Offline"
  std::wstring RawText;     // six raw bytes, most significant first
};

class CSataSMARTInfo {
 public:
  CSataSMARTInfo() = default;
  virtual ~CSataSMARTInfo() = default;

  // Fills Count and Entries from Data and Thresholds; Data is the page as GetSMARTData hands
  // it out (flag word bytes exchanged, so the flag word's low byte sits at byte 2 of a
  // position). Entries at and above Count keep what they held. Returns 1.
  std::int32_t Parse(std::int32_t customerCode);

  std::array<std::uint8_t, kSmartPageSize> Data {};
  std::array<std::uint8_t, kSmartPageSize> Thresholds {};
  std::int32_t Count = 0;
  std::array<SmartAttributeEntry, kSmartAttributeCount> Entries {};
};

}  // namespace flox
