#pragma once
// The SMART attribute table: the data and threshold pages of one read, and one row of
// display texts per used attribute position.
#include <array>
#include <cstdint>
#include <string>

namespace flox {

// Page layout of SMART READ DATA / READ THRESHOLDS.
inline constexpr std::size_t kSmartPageSize = 512;
inline constexpr std::size_t kSmartAttributeCount = 30;
inline constexpr std::size_t kSmartAttributeFirstByte = 2;
inline constexpr std::size_t kSmartAttributeSize = 12;
// Within a position: the raw value, least significant byte first.
inline constexpr std::size_t kSmartAttributeRawOffset = 5;
inline constexpr std::size_t kSmartAttributeRawBytes = 6;

// Byte offset of attribute position i in either page.
constexpr std::size_t SmartAttributeOffset(std::size_t position) {
  return kSmartAttributeFirstByte + kSmartAttributeSize * position;
}

struct SmartAttributeEntry {
  std::wstring IdText;         // "%02X (%d)"
  std::wstring CurrentText;    // "%d"
  std::wstring WorstText;      // "%d"
  std::wstring ThresholdText;  // "%d"
  std::wstring FlagsText;      // low byte of the flag word, "%04X"
  std::wstring Name;
  std::wstring UpdateText;     // "Always" or "Offline"
  std::wstring RawText;        // six raw bytes, most significant first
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
