/*
 * Implements the toolkit's list view on a QTableWidget. Rows and columns are Qt's own, while
 * parallel vectors hold what Qt does not: an alignment and a first width per column, a progress
 * bar or null per row. InsertColumn, InsertItem and DeleteAllItems change table and vectors
 * together, and the other methods index the vectors by Qt's row and column numbers, so a row or
 * column added or removed any other way would break the match. Cell access goes through IsCell and
 * ItemAt, which makes an absent item on demand. Clicks are passed to a handler and change no tick
 * here.
 */
#include "qt/DriveListView.h"

#include <QtCore/QEvent>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyle>

#include <algorithm>

#include "qt/QtText.h"

namespace flox::gui {
namespace {

constexpr int kCheckColumn = 0;

Qt::Alignment ToQtAlignment(platform::ColumnAlignment alignment) {
  return (alignment == platform::ColumnAlignment::Left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
}

}  // namespace

DriveListView::DriveListView(QWidget* parent) : QTableWidget(parent), delegate_(new CellStyleDelegate(this)) {
  setItemDelegate(delegate_);
  setShowGrid(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setStretchLastSection(false);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // Qt would otherwise raise a narrower column to the style's minimum width.
  horizontalHeader()->setMinimumSectionSize(1);
  FitRowHeightToFont();
  // onClick_ is looked up at each click, so the handler may be set or replaced after construction.
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    if (onClick_) onClick_(index.isValid() ? index.row() : -1);
  });
}

// The bars go before the viewport that is their parent.
DriveListView::~DriveListView() { bars_.clear(); }

void DriveListView::changeEvent(QEvent* event) {
  QTableWidget::changeEvent(event);
  // The font can change after construction, for example when the list inherits a new one from its
  // parent, and the row height has to follow.
  if (event->type() == QEvent::FontChange) FitRowHeightToFont();
}

void DriveListView::FitRowHeightToFont() {
  // A row as high as the list's font needs rather than Qt's taller default, so that the
  // list shows as many drives as the template's list height was drawn for.
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 4);
}

void DriveListView::InsertColumn(int column, std::wstring_view header, int widthPixels,
                                 platform::ColumnAlignment alignment) {
  // A position past the end appends the column, a negative one puts it first. The clamped value is
  // also the index for both vectors below.
  column = std::clamp(column, 0, columnCount());
  insertColumn(column);
  auto* item = new QTableWidgetItem(ToQString(header));
  item->setTextAlignment(ToQtAlignment(alignment));
  setHorizontalHeaderItem(column, item);
  setColumnWidth(column, widthPixels);
  // Inserted at the same index as the column, so that the entries of columns to its right move
  // along with them.
  alignments_.insert(alignments_.begin() + column, ToQtAlignment(alignment));
  firstWidths_.insert(firstWidths_.begin() + column, widthPixels);
}

void DriveListView::WidenColumnsBy(int extra) {
  // Shares are added to the first widths, not the current ones, so repeated resizes do not add up
  // and an extra of 0 brings the first widths back.
  extra = std::max(extra, 0);
  int shared = 0;
  for (const int column : wideningColumns_) {
    if (column < columnCount()) shared += firstWidths_[static_cast<std::size_t>(column)];
  }
  // With no widening column present there is nothing to share out, and shared is the divisor
  // below.
  if (shared <= 0) return;
  int given = 0;
  for (std::size_t i = 0; i < wideningColumns_.size(); ++i) {
    const int column = wideningColumns_[i];
    if (column >= columnCount()) continue;
    const int first = firstWidths_[static_cast<std::size_t>(column)];
    // The last column takes what rounding left, so the columns gain exactly extra.
    const int share = i + 1 == wideningColumns_.size() ? extra - given : extra * first / shared;
    // With first widths 100 and 50 and an extra of 31, the first column gets 31 * 100 / 150 = 20
    // and the last the remaining 11.
    given += share;
    setColumnWidth(column, first + share);
  }
}

bool DriveListView::IsTextCut(int row, int column) const {
  if (!IsCell(row, column)) return false;
  const QTableWidgetItem* cell = item(row, column);
  if (cell == nullptr || cell->text().isEmpty()) return false;
  // The room the style leaves for a cell's text: the focus frame's margin and one pixel
  // on either side.
  const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  // With a style margin of 2, margin is 3 and a text 95 pixels wide needs 101, so a column of 100
  // cuts it.
  return QFontMetrics(font()).horizontalAdvance(cell->text()) + 2 * margin > columnWidth(column);
}

int DriveListView::GetItemCount() const { return rowCount(); }

int DriveListView::InsertItem(int row, std::wstring_view text) {
  // The row is clamped like a column in InsertColumn, so callers should go on with the returned
  // index, which may differ from the one they passed.
  row = std::clamp(row, 0, rowCount());
  insertRow(row);
  // Making the items now gives the cells their alignment and the row its unticked box before any
  // text is set.
  for (int column = 0; column < columnCount(); ++column) ItemAt(row, column);
  // One slot per row, empty at first. Inserting it at the row's index keeps the bars of later rows
  // with their rows.
  bars_.insert(bars_.begin() + row, nullptr);
  if (columnCount() > 0) ItemAt(row, 0)->setText(ToQString(text));
  return row;
}

// Callers check the indexes first, as alignments_ is read without a bounds test. The table owns
// the new item once setItem has taken it.
QTableWidgetItem* DriveListView::ItemAt(int row, int column) {
  if (QTableWidgetItem* existing = item(row, column)) return existing;
  auto* created = new QTableWidgetItem();
  // Not user-checkable: a click must not flip the tick before the application decides.
  created->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  created->setTextAlignment(alignments_[static_cast<std::size_t>(column)]);
  // Qt draws a check box only for an item that has check state data, so an explicit Unchecked is
  // needed to show an empty box.
  if (column == kCheckColumn) created->setData(Qt::CheckStateRole, Qt::Unchecked);
  setItem(row, column, created);
  return created;
}

void DriveListView::SetItemText(int row, int column, std::wstring_view text) {
  if (!IsCell(row, column)) return;
  ItemAt(row, column)->setText(ToQString(text));
}

std::wstring DriveListView::GetItemText(int row, int column) const {
  if (!IsCell(row, column)) return {};
  const QTableWidgetItem* cell = item(row, column);
  return cell == nullptr ? std::wstring() : ToWide(cell->text());
}

bool DriveListView::GetCheck(int row) const {
  if (!IsCell(row, kCheckColumn)) return false;
  const QTableWidgetItem* cell = item(row, kCheckColumn);
  return cell != nullptr && cell->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void DriveListView::SetCheck(int row, bool checked) {
  if (!IsCell(row, kCheckColumn)) return;
  ItemAt(row, kCheckColumn)->setData(Qt::CheckStateRole, checked ? Qt::Checked : Qt::Unchecked);
}

platform::IProgressBarControl* DriveListView::GetProgressBar(int row) const { return ProgressBarWidget(row); }

// Null for a row out of range as well as for one without a bar. The list keeps ownership: the
// pointer is good until the bar is destroyed or replaced, or the items are deleted.
ListProgressBar* DriveListView::ProgressBarWidget(int row) const {
  return IsRow(row) ? bars_[static_cast<std::size_t>(row)].get() : nullptr;
}

platform::IProgressBarControl* DriveListView::CreateProgressBar(int row, int controlId) {
  if (!IsRow(row)) return nullptr;
  auto& bar = bars_[static_cast<std::size_t>(row)];
  // A bar the row already had is destroyed by this assignment, so pointers to it must not be kept.
  // The callback lets the bar ask whether the list is painting.
  bar = std::make_unique<ListProgressBar>(viewport(), controlId, [this] { return painting_; });
  // A child added to a parent that is already visible stays hidden until it is shown.
  bar->show();
  return bar.get();
}

void DriveListView::DestroyProgressBar(int row) {
  if (IsRow(row)) bars_[static_cast<std::size_t>(row)].reset();
}

platform::Rect DriveListView::GetCellRect(int row, int column) const {
  if (!IsCell(row, column)) return {};
  return ToRect(visualRect(model()->index(row, column)));
}

void DriveListView::DeleteAllItems() {
  // Bars and rows go together, so that bars_ has one slot per row again, here none. The columns
  // stay.
  bars_.clear();
  setRowCount(0);
}

void DriveListView::RepaintNow() {
  // Rows added since the last event loop turn have not been laid out yet.
  executeDelayedItemsLayout();
  // The cells are painted on the viewport, a widget of its own, and repaint() draws it before
  // returning.
  viewport()->repaint();
}

void DriveListView::paintEvent(QPaintEvent* event) {
  // A bar told to RepaintNow from code that runs inside this painting sees true through its
  // callback and queues an update instead of painting at once.
  painting_ = true;
  QTableWidget::paintEvent(event);
  painting_ = false;
}

}  // namespace flox::gui
