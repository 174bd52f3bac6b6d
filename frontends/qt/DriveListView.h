#pragma once
// The drive list: a report list with a check box per row, grid lines and full-row
// selection. Ticks change only through the application (a click is handed to it, and its
// rule alone decides the tick); cells are painted in the colours it asks for; each row may
// carry one progress bar, a child of the list placed over a cell, which the list owns.
#include <QtWidgets/QTableWidget>

#include <functional>
#include <memory>
#include <vector>

#include "platform/DialogToolkit.h"
#include "qt/CellStyleDelegate.h"
#include "qt/ListProgressBar.h"

namespace flox::gui {

class DriveListView final : public QTableWidget, public platform::IListView {
 public:
  explicit DriveListView(QWidget* parent);
  ~DriveListView() override;

  // Where clicks and the per-cell styles go.
  void SetClickHandler(std::function<void(int row)> handler) { onClick_ = std::move(handler); }
  void SetCellStyleSource(CellStyleSource source) { delegate_->SetSource(std::move(source)); }

  void InsertColumn(int column, std::wstring_view header, int widthPixels,
                    platform::ColumnAlignment alignment) override;
  int GetItemCount() const override;
  int InsertItem(int row, std::wstring_view text) override;
  void SetItemText(int row, int column, std::wstring_view text) override;
  std::wstring GetItemText(int row, int column) const override;
  bool GetCheck(int row) const override;
  void SetCheck(int row, bool checked) override;
  platform::IProgressBarControl* GetProgressBar(int row) const override;
  platform::IProgressBarControl* CreateProgressBar(int row, int controlId) override;
  void DestroyProgressBar(int row) override;
  // In the coordinates of the list's rows (where its progress bars live).
  platform::Rect GetCellRect(int row, int column) const override;
  void DeleteAllItems() override;
  void RepaintNow() override;

  // The widget of a row's progress bar, or null.
  ListProgressBar* ProgressBarWidget(int row) const;

  // The columns that take the width the list gains when its window grows; the others
  // keep the width they were made with.
  void SetWideningColumns(std::vector<int> columns) { wideningColumns_ = std::move(columns); }
  // Gives the widening columns their first widths plus extra pixels between them, in
  // proportion to their first widths.
  void WidenColumnsBy(int extra);
  // True when the cell's text is wider than the room its column gives it, so that the list
  // shows it cut.
  bool IsTextCut(int row, int column) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void FitRowHeightToFont();
  // The cell's item, made when the cell has none yet (a column added after the row).
  QTableWidgetItem* ItemAt(int row, int column);
  bool IsRow(int row) const { return row >= 0 && row < rowCount(); }
  bool IsCell(int row, int column) const { return IsRow(row) && column >= 0 && column < columnCount(); }

  CellStyleDelegate* delegate_;
  std::vector<Qt::Alignment> alignments_;  // per column
  std::vector<int> firstWidths_;           // per column, as the application made it
  std::vector<int> wideningColumns_;
  std::vector<std::unique_ptr<ListProgressBar>> bars_;  // per row; the row's item data
  std::function<void(int row)> onClick_;
  bool painting_ = false;
};

}  // namespace flox::gui
