#include "log/Decimal128.h"

#include <array>

namespace flox {

// Double-and-add over a 43-digit buffer, one step per bit from the top.
std::string Decimal128(std::uint64_t low, std::uint64_t high) {
  std::array<std::uint8_t, 43> digits {};  // least significant first
  for (int bit = 127; bit >= 0; --bit) {
    int carry = bit >= 64 ? static_cast<int>((high >> (bit - 64)) & 1) : static_cast<int>((low >> bit) & 1);
    for (std::uint8_t& digit : digits) {
      const int value = digit * 2 + carry;
      digit = static_cast<std::uint8_t>(value % 10);
      carry = value / 10;
    }
  }
  std::string text;
  bool leading = true;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (leading && *it == 0) continue;
    leading = false;
    text.push_back(static_cast<char>('0' + *it));
  }
  return text.empty() ? "0" : text;
}

}  // namespace flox
