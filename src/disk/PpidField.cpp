#include "disk/PpidField.h"

#include <algorithm>
#include <utility>

namespace flox {
namespace {

constexpr std::size_t kRevisionFirst = 20;  // revision at 20-22, a space at 23

// Converts between ATA string order and text order (the same exchange both ways).
void SwapFieldWords(std::uint8_t* field) {
  for (std::size_t i = 0; i < kPpidFieldSize; i += 2) std::swap(field[i], field[i + 1]);
}

bool StartsWithKr(const std::uint8_t* field) { return field[0] == 'K' && field[1] == 'R'; }

}  // namespace

std::string PpidTextFromLogPage(std::span<const std::uint8_t, kPpidLogPageSize> page) {
  std::array<std::uint8_t, kPpidFieldSize> field {};
  std::copy_n(page.begin(), kPpidFieldSize, field.begin());
  if (!StartsWithKr(field.data())) SwapFieldWords(field.data());

  std::uint8_t* revision = field.data() + kRevisionFirst;
  if (revision[0] == '0') {
    const std::uint8_t letter = revision[1];
    const std::uint8_t digit = revision[3];
    revision[0] = letter;
    revision[1] = '0';
    revision[2] = digit;
    revision[3] = ' ';
  }

  const auto end = std::find(field.begin(), field.end(), std::uint8_t {0});
  return std::string(field.begin(), end);
}

std::optional<PpidLogPage> BuildPpidLogPage(std::string_view currentText, std::string_view revision) {
  if (revision.size() < 3) return std::nullopt;
  PpidLogPage page {};
  std::fill_n(page.begin(), kPpidFieldSize, std::uint8_t {' '});
  std::copy_n(currentText.begin(), std::min(currentText.size(), kPpidFieldSize), page.begin());
  SwapFieldWords(page.data());
  // The revision in ATA string order: characters 1, 0, then a space, then character 2.
  page[kRevisionFirst] = static_cast<std::uint8_t>(revision[1]);
  page[kRevisionFirst + 1] = static_cast<std::uint8_t>(revision[0]);
  page[kRevisionFirst + 2] = ' ';
  page[kRevisionFirst + 3] = static_cast<std::uint8_t>(revision[2]);
  return page;
}

}  // namespace flox
