#include "terminal/TableRenderer.h"

#include <algorithm>

#include "platform/TextCodec.h"

namespace flox::terminal {
namespace {

constexpr int kBarWidth = 10;
constexpr std::size_t kTickWidth = 3;  // "[x]"
constexpr std::wstring_view kRowNumberHeader = L"#";

std::wstring Pad(std::wstring_view text, std::size_t width, platform::ColumnAlignment alignment) {
  const std::wstring fill(width > text.size() ? width - text.size() : 0, L' ');
  return alignment == platform::ColumnAlignment::Left ? std::wstring(text) + fill
                                                      : fill + std::wstring(text);
}

// What a cell shows: the tick in the first column, the bar where a row has one.
std::wstring CellText(const TableRow& row, std::size_t column, std::size_t columns) {
  if (column == 0) return row.checked ? L"[x]" : L"[ ]";
  if (column + 1 == columns && row.progress) return ProgressText(*row.progress);
  return column < row.cells.size() ? row.cells[column] : std::wstring();
}

}  // namespace

std::wstring ProgressText(const ProgressState& progress) {
  const long span = static_cast<long>(progress.upper) - progress.lower;
  const long done = std::clamp<long>(static_cast<long>(progress.position) - progress.lower, 0,
                                     span > 0 ? span : 0);
  const long percent = span > 0 ? done * 100 / span : 0;
  const long filled = span > 0 ? done * kBarWidth / span : 0;
  std::wstring text = L"[";
  text.append(static_cast<std::size_t>(filled), L'#');
  text.append(static_cast<std::size_t>(kBarWidth - filled), L'.');
  text += L"] ";
  const std::wstring number = std::to_wstring(percent);
  text.append(3 - std::min<std::size_t>(3, number.size()), L' ');
  text += number + L'%';
  return text;
}

std::vector<std::string> RenderTable(const TableView& table, ColourMode mode) {
  const std::size_t columns = table.columns.size();
  std::vector<std::vector<std::wstring>> texts;
  for (const TableRow& row : table.rows) {
    std::vector<std::wstring> line;
    for (std::size_t column = 0; column < columns; ++column) {
      line.push_back(CellText(row, column, columns));
    }
    texts.push_back(std::move(line));
  }

  std::size_t numberWidth = kRowNumberHeader.size();
  numberWidth = std::max(numberWidth, std::to_wstring(table.rows.size()).size());
  std::vector<std::size_t> widths(columns);
  for (std::size_t column = 0; column < columns; ++column) {
    widths[column] = std::max(table.columns[column].header.size(), column == 0 ? kTickWidth : 0);
    for (const auto& line : texts) widths[column] = std::max(widths[column], line[column].size());
  }

  // Every cell is " text " after a "|"; the padding belongs to the cell, so that a
  // background fills it.
  auto cellText = [&](std::wstring_view text, std::size_t column) {
    return L' ' + Pad(text, widths[column], table.columns[column].alignment) + L' ';
  };
  std::vector<std::string> lines;
  std::wstring header = Pad(kRowNumberHeader, numberWidth, platform::ColumnAlignment::Right) + L' ';
  std::wstring rule(numberWidth + 1, L'-');
  for (std::size_t column = 0; column < columns; ++column) {
    header += L'|' + cellText(table.columns[column].header, column);
    rule += L'+' + std::wstring(widths[column] + 2, L'-');
  }
  lines.push_back(platform::WideToUtf8(header));
  lines.push_back(platform::WideToUtf8(rule));

  for (std::size_t r = 0; r < texts.size(); ++r) {
    std::string line = platform::WideToUtf8(
        Pad(std::to_wstring(r + 1), numberWidth, platform::ColumnAlignment::Right) + L' ');
    for (std::size_t column = 0; column < columns; ++column) {
      const std::string cell = platform::WideToUtf8(cellText(texts[r][column], column));
      const platform::CellStyle style =
          r < table.styles.size() && column < table.styles[r].size() ? table.styles[r][column]
                                                                     : platform::CellStyle {};
      const std::string sequence = StyleSequence(style, mode);
      line += '|';
      line += sequence.empty() ? cell : sequence + cell + std::string(kResetSequence);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace flox::terminal
