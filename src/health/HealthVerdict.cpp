#include "health/HealthVerdict.h"

#include "platform/wire/LittleEndian.h"

namespace flox {
namespace {

// The two attribute positions whose raw values the verdict weighs against each other.
constexpr std::size_t kPositionA = 12;
constexpr std::size_t kPositionB = 13;

HealthInput InputAt(std::span<const std::uint8_t, kSmartPageSize> page, std::size_t position) {
  const std::size_t first = SmartAttributeOffset(position);
  return {position, page[first],
          platform::wire::ReadLe(page.data() + first + kSmartAttributeRawOffset, kSmartAttributeRawBytes)};
}

}  // namespace

std::array<HealthInput, 2> HealthVerdictInputs(std::span<const std::uint8_t, kSmartPageSize> smartData) {
  return {InputAt(smartData, kPositionA), InputAt(smartData, kPositionB)};
}

std::wstring EvaluateHealth(std::span<const std::uint8_t, kSmartPageSize> smartData) {
  const auto [inputA, inputB] = HealthVerdictInputs(smartData);
  const double a = static_cast<double>(inputA.raw);
  const double b = static_cast<double>(inputB.raw);
  // With both at 0 the ratio is not a number and the comparison is false: healthy.
  const double ratio = a / (a + b) * 100.0;
  return std::wstring(ratio >= 50.0 ? kNeedToReplace : kHealthyDrive);
}

}  // namespace flox
