#pragma once
// Raw bytes of wire records for byte-level comparisons.
#include <cstdint>
#include <cstring>
#include <vector>

namespace flox::testing {

template <typename Record>
std::vector<std::uint8_t> BytesOf(const Record& record) {
  std::vector<std::uint8_t> bytes(sizeof(Record));
  std::memcpy(bytes.data(), &record, sizeof(Record));
  return bytes;
}

// Writes an address into the 8 bytes at offset, as a 64-bit record holds it.
inline void PutPointer(std::vector<std::uint8_t>& bytes, std::size_t offset, const void* pointer) {
  std::memcpy(bytes.data() + offset, &pointer, sizeof(pointer));
}

}  // namespace flox::testing
