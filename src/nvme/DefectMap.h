#pragma once
// The defect map a Talvex-family controller reports per core (4096 bytes): dword 0 holds
// the number of entries, dwords 1 to n the entries. Each entry: bit 31 bad flag, bits
// 30:24 error type (1 initial bad block, 2 program, 3 erase, 4 read, 5 other), bit 23
// multi-plane, bits 22:0 the address: k low bits the die-and-channel index (channel in
// its bits 1:0, die above), then the block number in 11 bits (12 when the controller's
// firmware parameter 10 is not 0).
#include <cstdint>
#include <span>
#include <vector>

namespace flox {

inline constexpr std::uint32_t kDefectTypeInitialBad = 1;
// At most this many entries fit in the 4096-byte map after the count.
inline constexpr std::uint32_t kMaxDefectEntries = 1023;

struct DefectEntry {
  std::uint32_t badFlag = 0;
  std::uint32_t type = 0;
  std::uint32_t multiPlane = 0;
  std::uint32_t channel = 0;
  std::uint32_t die = 0;
  std::uint32_t block = 0;
};

// How the address of one core's entries splits: k = floor(log2(lastDie + 1)) index bits.
struct DefectAddressLayout {
  std::uint32_t indexBits = 0;
  bool wideBlocks = false;  // 12-bit block numbers
};

DefectAddressLayout MakeDefectAddressLayout(std::uint32_t lastDie, std::uint32_t blockBitsParameter);
DefectEntry DecodeDefect(std::uint32_t entry, const DefectAddressLayout& layout);
// The raw entries of a map; a count above 1023 is taken as 1023.
std::vector<std::uint32_t> DefectEntries(std::span<const std::uint8_t> map);

}  // namespace flox
