/*
 * Keeps the columns, rows, ticks and progress bars of a list in memory and hands them to a
 * renderer through View. Nothing is drawn here: an edit that lands calls the changed hook, a
 * repaint request calls the repaint hook, and whoever supplied the hooks decides what follows.
 * Progress bars share the list's hooks, so moving a bar counts as a change of the list. Inserts
 * pull their index into range, while reading or editing a cell, tick or bar of a row that does not
 * exist gives an empty answer or does nothing.
 */
#include "terminal/TerminalListView.h"

#include <algorithm>

namespace flox::terminal {
namespace {

// Nominal pixel sizes for the cell bounds a terminal does not have.
constexpr int kRowHeight = 16;

}  // namespace

// The position stays as it is, even when it now lies outside the range.
void TerminalProgressBar::SetRange(std::uint16_t lower, std::uint16_t upper) {
  state_.lower = lower;
  state_.upper = upper;
  if (hooks_.changed) hooks_.changed();
}

void TerminalProgressBar::SetPos(std::int32_t position) {
  state_.position = position;
  if (hooks_.changed) hooks_.changed();
}

void TerminalProgressBar::RepaintNow() {
  if (hooks_.repaint) hooks_.repaint();
}

void TerminalListView::InsertColumn(int column, std::wstring_view header, int widthPixels,
                                    platform::ColumnAlignment alignment) {
  // The inner max makes a negative index 0 before the cast would turn it into a huge one; the
  // clamp makes an index past the end append. With 2 columns, -1 inserts at 0 and 9 at 2.
  const auto at = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(column, 0)), 0, columns_.size());
  columns_.insert(columns_.begin() + static_cast<std::ptrdiff_t>(at),
                  Column {std::wstring(header), widthPixels, alignment});
  // SetItemText drops a text that has no cell, so rows already present must grow with the columns.
  for (Row& row : rows_) row.cells.resize(columns_.size());
  Changed();
}

int TerminalListView::InsertItem(int row, std::wstring_view text) {
  const auto at = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(row, 0)), 0, rows_.size());
  Row item;
  // At least one cell, so the text has a place even before the first column is inserted.
  item.cells.resize(std::max<std::size_t>(columns_.size(), 1));
  item.cells[0] = text;
  rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
  Changed();
  // The place really used: row 10 asked of a list of 2 comes back as 2.
  return static_cast<int>(at);
}

void TerminalListView::SetItemText(int row, int column, std::wstring_view text) {
  if (!Exists(row) || column < 0) return;
  auto& cells = rows_[static_cast<std::size_t>(row)].cells;
  if (static_cast<std::size_t>(column) >= cells.size()) return;
  cells[static_cast<std::size_t>(column)] = text;
  Changed();
}

std::wstring TerminalListView::GetItemText(int row, int column) const {
  if (!Exists(row) || column < 0) return {};
  const auto& cells = rows_[static_cast<std::size_t>(row)].cells;
  return static_cast<std::size_t>(column) < cells.size() ? cells[static_cast<std::size_t>(column)] : std::wstring();
}

bool TerminalListView::GetCheck(int row) const { return Exists(row) && rows_[static_cast<std::size_t>(row)].checked; }

void TerminalListView::SetCheck(int row, bool checked) {
  if (!Exists(row)) return;
  rows_[static_cast<std::size_t>(row)].checked = checked;
  Changed();
}

platform::IProgressBarControl* TerminalListView::GetProgressBar(int row) const {
  return Exists(row) ? rows_[static_cast<std::size_t>(row)].bar.get() : nullptr;
}

platform::IProgressBarControl* TerminalListView::CreateProgressBar(int row, int controlId) {
  if (!Exists(row)) return nullptr;
  auto& bar = rows_[static_cast<std::size_t>(row)].bar;
  // The assignment destroys a bar the row already had, and pointers handed out for it end here.
  // The new bar refers to hooks_, so it must not outlive the list.
  bar = std::make_unique<TerminalProgressBar>(controlId, hooks_);
  Changed();
  return bar.get();
}

void TerminalListView::DestroyProgressBar(int row) {
  if (!Exists(row)) return;
  rows_[static_cast<std::size_t>(row)].bar.reset();
  Changed();
}

// With columns of 30 and 100 pixels, cell (0, 1) gets left 30, top 16, right 130, bottom 32. A
// column out of range gets no width.
platform::Rect TerminalListView::GetCellRect(int row, int column) const {
  int left = 0;
  for (int c = 0; c < column && c < static_cast<int>(columns_.size()); ++c) {
    left += columns_[static_cast<std::size_t>(c)].width;
  }
  const int width =
      column >= 0 && column < static_cast<int>(columns_.size()) ? columns_[static_cast<std::size_t>(column)].width : 0;
  const int top = (row + 1) * kRowHeight;  // below the header
  return {left, top, left + width, top + kRowHeight};
}

void TerminalListView::DeleteAllItems() {
  rows_.clear();
  Changed();
}

void TerminalListView::RepaintNow() {
  if (hooks_.repaint) hooks_.repaint();
}

TableView TerminalListView::View() const {
  TableView view;
  for (const Column& column : columns_) view.columns.push_back({column.header, column.alignment});
  for (const Row& row : rows_) {
    TableRow line;
    line.checked = row.checked;
    line.cells = row.cells;
    if (row.bar) line.progress = row.bar->State();
    view.rows.push_back(std::move(line));
  }
  return view;
}

// Either hook may be left empty; calling an empty std::function would throw.
void TerminalListView::Changed() const {
  if (hooks_.changed) hooks_.changed();
}

}  // namespace flox::terminal
