#pragma once
// The drive list as lines of text: a row number for typing commands, then the list's own
// columns in their order and alignment, each cell in the colours the application chose.
// On a narrow terminal the table is fitted to the screen's width: long texts are cut with
// an ellipsis and, when that is not enough, the least needed columns are left out.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/DialogToolkit.h"
#include "terminal/AnsiStyle.h"

namespace flox::terminal {

struct TableColumn {
  std::wstring header;
  platform::ColumnAlignment alignment = platform::ColumnAlignment::Right;
  // 0: the column is always shown whole. Otherwise its texts may be cut to fit a narrow
  // screen and, when cutting is not enough, the column is left out, highest rank first.
  int yieldRank = 0;
  // A yielding column whose texts are cut only once every other yielding column is as
  // short as it may get: the text a person reads first.
  bool cutLast = false;
};

struct ProgressState {
  int lower = 0;
  int upper = 100;
  int position = 0;
};

struct TableRow {
  bool checked = false;
  std::vector<std::wstring> cells;        // one per column; the first column shows the tick
  std::optional<ProgressState> progress;  // a progress bar covers the last column
};

struct TableView {
  std::vector<TableColumn> columns;
  std::vector<TableRow> rows;
  std::vector<std::vector<platform::CellStyle>> styles;  // [row][column]
};

// How the table is laid out on screen.
struct TableLayout {
  // Cells separated by one blank instead of " | ", progress as a bare percentage.
  bool compact = false;
  std::vector<std::size_t> widths;  // characters of each column's text
  std::vector<bool> shown;          // false: the column is left out
  // Some text is cut or some column left out: the row's details show it whole.
  bool cut = false;
};

// "[#####.....]  50%": the bar's position within its range.
std::wstring ProgressText(const ProgressState& progress);

// The layout in which every line of the table is at most width characters wide (0: no
// limit). Without a limit, or when the whole table fits, the full table; otherwise the
// widest yielding texts are cut first (those of a cutLast column only when no other may give), then the table turns
// compact and leaves out yielding columns until it fits. A screen too narrow even for the columns that never yield gets
// them anyway and wraps them.
TableLayout FitTable(const TableView& table, std::size_t width);

// The header, a rule and one line per row, UTF-8.
std::vector<std::string> RenderTable(const TableView& table, ColourMode mode, const TableLayout& layout);
// The same at full width.
std::vector<std::string> RenderTable(const TableView& table, ColourMode mode);

// One row's cells one per line, headed by the column ("Serial        VX2110000100"),
// none cut, then the further (heading, text) pairs given; the tick column (without
// header) is left out.
std::vector<std::wstring> RowDetails(const TableView& table, std::size_t row,
                                     const std::vector<std::pair<std::wstring, std::wstring>>& more = {});

}  // namespace flox::terminal
