#pragma once
// The drive list as lines of text: a row number for typing commands, then the list's own
// columns in their order and alignment, each cell in the colours the application chose.
#include <optional>
#include <string>
#include <vector>

#include "platform/DialogToolkit.h"
#include "terminal/AnsiStyle.h"

namespace flox::terminal {

struct TableColumn {
  std::wstring header;
  platform::ColumnAlignment alignment = platform::ColumnAlignment::Right;
};

struct ProgressState {
  int lower = 0;
  int upper = 100;
  int position = 0;
};

struct TableRow {
  bool checked = false;
  std::vector<std::wstring> cells;  // one per column; the first column shows the tick
  std::optional<ProgressState> progress;  // a progress bar covers the last column
};

struct TableView {
  std::vector<TableColumn> columns;
  std::vector<TableRow> rows;
  std::vector<std::vector<platform::CellStyle>> styles;  // [row][column]
};

// "[#####.....]  50%": the bar's position within its range.
std::wstring ProgressText(const ProgressState& progress);

// The header, a rule and one line per row, UTF-8.
std::vector<std::string> RenderTable(const TableView& table, ColourMode mode);

}  // namespace flox::terminal
