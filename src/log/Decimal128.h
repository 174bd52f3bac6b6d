#pragma once
// The 128-bit counters of the diagnostic exports in text: an unsigned 128-bit number, given
// as its low and high 64-bit halves, in decimal digits without leading zeros ("0" for zero).
#include <cstdint>
#include <string>

namespace flox {

std::string Decimal128(std::uint64_t low, std::uint64_t high);

}  // namespace flox
