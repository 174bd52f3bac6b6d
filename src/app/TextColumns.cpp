/*
 * Lays out rows of cells as padded text lines. Control characters are escaped first, the column
 * widths are then measured on the escaped cells, and the lines are built last, so the padding fits
 * what is printed.
 */
#include "app/TextColumns.h"

#include <algorithm>
#include <cwchar>

namespace flox {
namespace {

// Covers the C0 range, DEL and the C1 range, which holds the one-character terminal escape
// introducer 0x9B.
bool IsControl(wchar_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

std::wstring Shown(const std::wstring& cell) {
  if (std::none_of(cell.begin(), cell.end(), IsControl)) return cell;
  std::wstring shown;
  for (const wchar_t c : cell) {
    if (!IsControl(c)) {
      shown += c;
      continue;
    }
    // Control characters end at 0x9F, so two hex digits suffice: a tab becomes \x09, four
    // characters and the terminator.
    wchar_t escaped[8];
    std::swprintf(escaped, 8, L"\\x%02X", static_cast<unsigned>(c));
    shown += escaped;
  }
  return shown;
}

}  // namespace

std::wstring AlignedColumns(const std::vector<std::vector<std::wstring>>& shownRows) {
  std::vector<std::vector<std::wstring>> rows;
  for (const auto& row : shownRows) {
    std::vector<std::wstring>& cells = rows.emplace_back();
    for (const std::wstring& cell : row) cells.push_back(Shown(cell));
  }
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    // Rows may differ in length; widths grows to the longest, so every cell has an entry.
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (std::size_t column = 0; column < row.size(); ++column) {
      widths[column] = std::max(widths[column], row[column].size());
    }
  }
  auto line = [&](const std::vector<std::wstring>& cells) {
    std::wstring text;
    for (std::size_t column = 0; column < cells.size(); ++column) {
      text += cells[column];
      // Each width is the column's maximum, so the subtraction cannot wrap: width 6 and a cell of
      // 4 give 4 blanks.
      if (column + 1 < cells.size()) text += std::wstring(widths[column] - cells[column].size() + 2, L' ');
    }
    return text + L"\n";
  };
  std::wstring text;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    text += line(rows[r]);
    if (r == 0) {
      std::vector<std::wstring> rule;
      for (std::size_t column = 0; column < rows[0].size(); ++column) rule.emplace_back(widths[column], L'-');
      text += line(rule);
    }
  }
  return text;
}

}  // namespace flox
