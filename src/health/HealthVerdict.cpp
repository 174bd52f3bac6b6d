#include "health/HealthVerdict.h"

#include "platform/wire/LittleEndian.h"

namespace flox {
namespace {

// The two attribute positions whose raw values the verdict weighs against each other.
constexpr std::size_t kPositionA = 12;
constexpr std::size_t kPositionB = 13;

std::uint64_t RawValue(std::span<const std::uint8_t, kSmartPageSize> page, std::size_t position) {
  const std::size_t first = SmartAttributeOffset(position) + kSmartAttributeRawOffset;
  return platform::wire::ReadLe(page.data() + first, kSmartAttributeRawBytes);
}

}  // namespace

std::wstring EvaluateHealth(std::span<const std::uint8_t, kSmartPageSize> smartData) {
  const double a = static_cast<double>(RawValue(smartData, kPositionA));
  const double b = static_cast<double>(RawValue(smartData, kPositionB));
  // With both at 0 the ratio is not a number and the comparison is false: healthy.
  const double ratio = a / (a + b) * 100.0;
  return std::wstring(ratio >= 50.0 ? kNeedToReplace : kHealthyDrive);
}

}  // namespace flox
