/*
 * Splits the dwords of a defect map into their fields. MakeDefectAddressLayout works out once per
 * core where the index ends and the block number begins, and DecodeDefect applies that layout to
 * each raw entry DefectEntries returns.
 */
#include "nvme/DefectMap.h"

#include <algorithm>

#include "platform/wire/LittleEndian.h"

namespace flox {

DefectAddressLayout MakeDefectAddressLayout(std::uint32_t lastDie, std::uint32_t blockBitsParameter) {
  DefectAddressLayout layout;
  // Widened first, so that a last die of 0xFFFFFFFF does not wrap to 0. A last die of 15 gives 16
  // dies and 4 index bits.
  const std::uint64_t dies = std::uint64_t {lastDie} + 1;
  while ((std::uint64_t {2} << layout.indexBits) <= dies) ++layout.indexBits;
  layout.wideBlocks = blockBitsParameter != 0;
  return layout;
}

DefectEntry DecodeDefect(std::uint32_t entry, const DefectAddressLayout& layout) {
  DefectEntry out;
  out.badFlag = entry >> 31 & 1;
  out.type = entry >> 24 & 0x7F;
  out.multiPlane = entry >> 23 & 1;
  const std::uint32_t address = entry & 0x7FFFFF;
  // The address holds 23 bits: an index as wide or wider (a last die near 2^32 asks for 32)
  // takes all of them, and a shift by 32 would be undefined.
  const std::uint32_t indexBits = std::min<std::uint32_t>(layout.indexBits, 23);
  const std::uint32_t index = address & ((1u << indexBits) - 1);
  out.channel = index & 3;
  out.die = index >> 2;
  const std::uint32_t blockMask = layout.wideBlocks ? 0xFFF : 0x7FF;
  // With 4 index bits, address 0x123 gives channel 3, die 0 and block 0x12.
  out.block = address >> indexBits & blockMask;
  return out;
}

std::vector<std::uint32_t> DefectEntries(std::span<const std::uint8_t> map) {
  std::vector<std::uint32_t> entries;
  if (map.size() < 4) return entries;
  // The count dword is not an entry; the size check above keeps the subtraction from wrapping.
  const std::uint32_t available = static_cast<std::uint32_t>(map.size() / 4 - 1);
  const std::uint32_t count = std::min({platform::wire::ReadLe32(map.data()), kMaxDefectEntries, available});
  for (std::uint32_t i = 1; i <= count; ++i) entries.push_back(platform::wire::ReadLe32(map.data() + 4 * i));
  return entries;
}

}  // namespace flox
