/*
 * Fits a table to a screen width and draws it as lines of text. FitTable measures the natural
 * widths, takes characters from the columns that may yield, then turns compact and hides columns;
 * RenderTable draws by the layout that results. Both take their texts from TextsOf and the number
 * column from NumberWidth, so that measured and drawn widths agree. A layout belongs to the table
 * it was made for, as its entries go by column index. Colour sequences are added after cutting and
 * padding and so do not count as width.
 */
#include "terminal/TableRenderer.h"

#include <algorithm>

#include "platform/TextCodec.h"

namespace flox::terminal {
namespace {

constexpr int kBarWidth = 10;
constexpr std::size_t kTickWidth = 3;  // "[x]"
constexpr std::wstring_view kRowNumberHeader = L"#";
// A cut text keeps at least this many characters (or its header's), so that a serial
// number still shows its first and last digits.
constexpr std::size_t kShortestCut = 8;
constexpr wchar_t kEllipsis = L'\u2026';

std::wstring Pad(std::wstring_view text, std::size_t width, platform::ColumnAlignment alignment) {
  // The test keeps the unsigned subtraction from wrapping around. A text longer than width comes
  // back whole, so it has to be cut beforehand.
  const std::wstring fill(width > text.size() ? width - text.size() : 0, L' ');
  return alignment == platform::ColumnAlignment::Left ? std::wstring(text) + fill : fill + std::wstring(text);
}

// A text cut to width with an ellipsis in its middle: drives of one model differ at the
// end of their serial numbers and PPIDs, and a model name ends in its capacity.
std::wstring Cut(std::wstring_view text, std::size_t width) {
  while (text.size() > width && !text.empty() && text.back() == L' ') text.remove_suffix(1);
  // Dropping blanks at the end may have been enough, and then no ellipsis is spent.
  if (text.size() <= width) return std::wstring(text);
  // Without this, width - 1 below would wrap around.
  if (width == 0) return {};
  // The ellipsis takes one place and the tail gets the odd one: 12 characters at width 8 keep 3 in
  // front and 4 at the back.
  const std::size_t front = (width - 1) / 2;
  const std::size_t back = width - 1 - front;
  return std::wstring(text.substr(0, front)) + kEllipsis + std::wstring(text.substr(text.size() - back));
}

// How far a bar is within its range.
struct Share {
  long span = 0;
  long done = 0;
  long percent = 0;
};

// A position outside the range counts as its nearer end, and an empty or reversed range as 0
// percent. Range 10 .. 210 at position 60 has span 200 and done 50, so 25 percent.
Share ShareOf(const ProgressState& progress) {
  Share share;
  share.span = static_cast<long>(progress.upper) - progress.lower;
  // std::clamp must not get an upper bound below its lower one, hence the 0 for a reversed range.
  share.done =
      std::clamp<long>(static_cast<long>(progress.position) - progress.lower, 0, share.span > 0 ? share.span : 0);
  share.percent = share.span > 0 ? share.done * 100 / share.span : 0;
  return share;
}

// What a cell shows: the tick in the first column, the bar where a row has one.
std::wstring CellText(const TableRow& row, std::size_t column, std::size_t columns, bool compact) {
  // The row's own text for column 0 is not read: the tick takes its place.
  if (column == 0) return row.checked ? L"[x]" : L"[ ]";
  if (column + 1 == columns && row.progress) {
    return compact ? std::to_wstring(ShareOf(*row.progress).percent) + L'%' : ProgressText(*row.progress);
  }
  // A row with too few cells gets empty texts, so that every row of CellTexts can be indexed by
  // each column.
  return column < row.cells.size() ? row.cells[column] : std::wstring();
}

using CellTexts = std::vector<std::vector<std::wstring>>;  // [row][column]

CellTexts TextsOf(const TableView& table, bool compact) {
  const std::size_t columns = table.columns.size();
  CellTexts texts;
  for (const TableRow& row : table.rows) {
    std::vector<std::wstring> line;
    for (std::size_t column = 0; column < columns; ++column) {
      line.push_back(CellText(row, column, columns, compact));
    }
    texts.push_back(std::move(line));
  }
  return texts;
}

std::size_t NumberWidth(const TableView& table) {
  return std::max(kRowNumberHeader.size(), std::to_wstring(table.rows.size()).size());
}

// Every column as wide as its widest text.
TableLayout NaturalLayout(const TableView& table, bool compact) {
  const CellTexts texts = TextsOf(table, compact);
  TableLayout layout;
  layout.compact = compact;
  for (std::size_t column = 0; column < table.columns.size(); ++column) {
    // Column 0 has room for the tick even when its header is empty and the table has no rows.
    std::size_t width = std::max(table.columns[column].header.size(), column == 0 ? kTickWidth : 0);
    for (const auto& line : texts) width = std::max(width, line[column].size());
    layout.widths.push_back(width);
  }
  layout.shown.assign(table.columns.size(), true);
  return layout;
}

// The pieces of a line: after the row number, between cells, and around a cell's text
// (padding belongs to the cell, so that a background fills it).
struct Separators {
  std::wstring_view afterNumber;
  wchar_t beforeCell;
  wchar_t ruleJoint;
  std::wstring_view padding;
};

Separators SeparatorsOf(bool compact) {
  return compact ? Separators {L"", L' ', L' ', L""} : Separators {L" ", L'|', L'+', L" "};
}

// Has to add up the same pieces that RenderTable joins; the 1 is the character before each cell.
// For a number width of 2 and columns of 3 and 10, the full form takes 2 + 1 + 6 + 13 = 22 and the
// compact one 2 + 4 + 11 = 17.
std::size_t LineWidth(const TableLayout& layout, std::size_t numberWidth) {
  const Separators separators = SeparatorsOf(layout.compact);
  std::size_t width = numberWidth + separators.afterNumber.size();
  for (std::size_t column = 0; column < layout.widths.size(); ++column) {
    if (layout.shown[column]) width += 1 + layout.widths[column] + 2 * separators.padding.size();
  }
  return width;
}

// The widest shown column that may still give a character, among those that are cut last
// or the others; nothing when none may.
std::optional<std::size_t> WidestYielding(const TableLayout& layout, const TableView& table, bool cutLast) {
  std::optional<std::size_t> widest;
  for (std::size_t column = 0; column < layout.widths.size(); ++column) {
    const TableColumn& about = table.columns[column];
    // No column shrinks below its header, so headers stay whole.
    const std::size_t shortest = std::max(about.header.size(), kShortestCut);
    const bool yields =
        layout.shown[column] && about.yieldRank > 0 && about.cutLast == cutLast && layout.widths[column] > shortest;
    if (yields && (!widest || layout.widths[column] > layout.widths[*widest])) widest = column;
  }
  return widest;
}

// Takes one character at a time from the widest column that may still give one (a column
// that is cut last only when no other may), until the lines fit; false when they cannot.
bool ShrinkToFit(TableLayout& layout, const TableView& table, std::size_t numberWidth, std::size_t width) {
  // Each pass takes one character, and a tie goes to the left column. Widths 12 and 10 that are 4
  // too wide in all become 11 and 10, 10 and 10, 9 and 10, then 9 and 9.
  while (LineWidth(layout, numberWidth) > width) {
    std::optional<std::size_t> widest = WidestYielding(layout, table, false);
    if (!widest) widest = WidestYielding(layout, table, true);
    // The layout keeps the cuts made so far, which FitTable uses when it has nothing left to hide.
    if (!widest) return false;
    --layout.widths[*widest];
  }
  return true;
}

// natural must have the same form as layout: a compact percentage is shorter than a bar without
// being cut, so a comparison with the full form could report a cut that is none.
TableLayout MarkCuts(TableLayout layout, const TableLayout& natural) {
  for (std::size_t column = 0; column < layout.widths.size(); ++column) {
    if (!layout.shown[column] || layout.widths[column] < natural.widths[column]) layout.cut = true;
  }
  return layout;
}

}  // namespace

std::wstring ProgressText(const ProgressState& progress) {
  const Share share = ShareOf(progress);
  // Rounds down, so the bar is full only at the end of the range: 99 of 100 fills 9 places.
  const long filled = share.span > 0 ? share.done * kBarWidth / share.span : 0;
  std::wstring text = L"[";
  text.append(static_cast<std::size_t>(filled), L'#');
  text.append(static_cast<std::size_t>(kBarWidth - filled), L'.');
  text += L"] ";
  const std::wstring number = std::to_wstring(share.percent);
  // Three places for the number keep the text at 17 characters from 0 to 100 percent, so the
  // column does not change its width during a run.
  text.append(3 - std::min<std::size_t>(3, number.size()), L' ');
  text += number + L'%';
  return text;
}

TableLayout FitTable(const TableView& table, std::size_t width) {
  const std::size_t numberWidth = NumberWidth(table);
  const TableLayout natural = NaturalLayout(table, false);
  if (width == 0 || LineWidth(natural, numberWidth) <= width) return natural;

  TableLayout layout = natural;
  if (ShrinkToFit(layout, table, numberWidth, width)) return MarkCuts(layout, natural);

  // Compact, leaving out the yielding columns one by one, highest rank first.
  std::vector<std::size_t> leaveOut;
  for (std::size_t column = 0; column < table.columns.size(); ++column) {
    if (table.columns[column].yieldRank > 0) leaveOut.push_back(column);
  }
  // Stable, so that of two columns with one rank the left one goes first: ranks 1, 3, 0, 3 give
  // the order 1, 3, 0 by column index, and column 2 stays.
  std::stable_sort(leaveOut.begin(), leaveOut.end(), [&table](std::size_t a, std::size_t b) {
    return table.columns[a].yieldRank > table.columns[b].yieldRank;
  });
  const TableLayout compact = NaturalLayout(table, true);
  for (std::size_t left = 0;; ++left) {
    // Each try starts from the uncut compact widths, so that the room of a newly hidden column
    // goes back to texts the last try had cut.
    layout = compact;
    for (std::size_t i = 0; i < left; ++i) layout.shown[leaveOut[i]] = false;
    // Once every yielding column is hidden, the layout is taken even if it is still too wide. This
    // also keeps left within leaveOut.
    if (ShrinkToFit(layout, table, numberWidth, width) || left == leaveOut.size()) {
      return MarkCuts(layout, compact);
    }
  }
}

std::vector<std::string> RenderTable(const TableView& table, ColourMode mode, const TableLayout& layout) {
  const std::size_t columns = table.columns.size();
  const CellTexts texts = TextsOf(table, layout.compact);
  const std::size_t numberWidth = NumberWidth(table);
  const Separators separators = SeparatorsOf(layout.compact);
  const std::wstring padding(separators.padding);
  // A layout with fewer entries than the table has columns hides the rest instead of being read
  // past its end.
  auto shown = [&](std::size_t column) {
    return column < layout.shown.size() && column < layout.widths.size() && layout.shown[column];
  };
  // Only for columns that passed shown, as widths is read unchecked. Cutting before padding gives
  // exactly the column's width.
  auto cellText = [&](std::wstring_view text, std::size_t column) {
    const std::size_t width = layout.widths[column];
    return padding + Pad(Cut(text, width), width, table.columns[column].alignment) + padding;
  };

  std::vector<std::string> lines;
  std::wstring header =
      Pad(kRowNumberHeader, numberWidth, platform::ColumnAlignment::Right) + std::wstring(separators.afterNumber);
  std::wstring rule(numberWidth + separators.afterNumber.size(), L'-');
  for (std::size_t column = 0; column < columns; ++column) {
    if (!shown(column)) continue;
    header += separators.beforeCell + cellText(table.columns[column].header, column);
    // The rule covers the padding too, so that its joints stand under the separators.
    rule += separators.ruleJoint + std::wstring(layout.widths[column] + 2 * padding.size(), L'-');
  }
  lines.push_back(platform::WideToUtf8(header));
  lines.push_back(platform::WideToUtf8(rule));

  for (std::size_t r = 0; r < texts.size(); ++r) {
    std::string line = platform::WideToUtf8(Pad(std::to_wstring(r + 1), numberWidth, platform::ColumnAlignment::Right) +
                                            std::wstring(separators.afterNumber));
    for (std::size_t column = 0; column < columns; ++column) {
      if (!shown(column)) continue;
      const std::string cell = platform::WideToUtf8(cellText(texts[r][column], column));
      // styles may be shorter than the table; a cell without an entry gets a default style.
      const platform::CellStyle style =
          r < table.styles.size() && column < table.styles[r].size() ? table.styles[r][column] : platform::CellStyle {};
      const std::string sequence = StyleSequence(style, mode);
      // The separator stays outside the colour sequence, so that a background ends at its cell.
      line += platform::WideToUtf8(std::wstring(1, separators.beforeCell));
      line += sequence.empty() ? cell : sequence + cell + std::string(kResetSequence);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::string> RenderTable(const TableView& table, ColourMode mode) {
  return RenderTable(table, mode, FitTable(table, 0));
}

std::vector<std::wstring> RowDetails(const TableView& table, std::size_t row,
                                     const std::vector<std::pair<std::wstring, std::wstring>>& more) {
  // row counts from 0, one less than the number shown in the table.
  if (row >= table.rows.size()) return {};
  std::vector<std::pair<std::wstring, std::wstring>> details;
  const std::size_t columns = table.columns.size();
  for (std::size_t column = 0; column < columns; ++column) {
    if (table.columns[column].header.empty()) continue;
    // The false asks for the whole bar, even while the table on screen is compact.
    details.emplace_back(table.columns[column].header, CellText(table.rows[row], column, columns, false));
  }
  details.insert(details.end(), more.begin(), more.end());
  // Measured after the further pairs have joined, so that all texts start in one column.
  std::size_t headingWidth = 0;
  for (const auto& detail : details) headingWidth = std::max(headingWidth, detail.first.size());
  std::vector<std::wstring> lines;
  for (const auto& [heading, text] : details) {
    lines.push_back(Pad(heading, headingWidth, platform::ColumnAlignment::Left) + L"  " + text);
  }
  return lines;
}

}  // namespace flox::terminal
