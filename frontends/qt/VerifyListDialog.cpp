/*
 * Shows the outcome of a verify run as a read-only table with a summary and an OK button below it.
 * The cell texts come ready-made from VerifyTableCells, while the rows themselves supply the
 * verdict that colours a cell. ShowVerifyList wraps this in a modal call that returns once the
 * dialog is closed.
 */
#include "qt/VerifyListDialog.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include "app/DriveList.h"
#include "app/VerifyText.h"
#include "qt/QtText.h"

namespace flox::gui {
namespace {

// Zero-based, so the eighth column; it has to follow the column order of VerifyTableCells.
constexpr int kVerdictColumn = 7;

// The verdicts a person must act on stand out as the list's failures do.
std::optional<QColor> VerdictColour(VerifyVerdict verdict) {
  switch (verdict) {
    case VerifyVerdict::Reverted:
    case VerifyVerdict::Failed:
    case VerifyVerdict::Missing: return ToQColor(kRed);
    case VerifyVerdict::Verified: return QColor(0, 128, 0);
    // No colour means the item keeps the table's normal text colour.
    default: return std::nullopt;
  }
}

}  // namespace

VerifyListDialog::VerifyListDialog(const std::vector<VerifyRow>& rows, std::int32_t exitCode, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Verify the firmware of the drives"));
  const std::vector<std::vector<std::wstring>> cells = VerifyTableCells(rows);
  // The first line of cells holds the headings and also sets the column count, so it must be there
  // even when there are no rows.
  const int columns = static_cast<int>(cells.front().size());
  table_ = new QTableWidget(static_cast<int>(rows.size()), columns, this);
  for (int column = 0; column < columns; ++column) {
    table_->setHorizontalHeaderItem(column, new QTableWidgetItem(ToQString(cells.front()[column])));
  }
  for (std::size_t row = 0; row < rows.size(); ++row) {
    for (int column = 0; column < columns; ++column) {
      // The heading line shifts the texts by one: with three drives cells has four lines, and
      // table row 0 reads cells[1].
      auto* item = new QTableWidgetItem(ToQString(cells[row + 1][column]));
      item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      if (column == kVerdictColumn) {
        if (const auto colour = VerdictColour(rows[row].verdict)) item->setForeground(*colour);
      }
      // The table takes ownership of the item here.
      table_->setItem(static_cast<int>(row), column, item);
    }
  }
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  // Measures the contents, so it comes after the cells are filled.
  table_->resizeColumnsToContents();

  summary_ = new QLabel(ToQString(VerifySummaryText(rows) + L"\n" + VerifyExitCodeMeaning(exitCode)), this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_);
  layout->addWidget(summary_);
  layout->addWidget(buttons);
  resize(900, 320);
}

void ShowVerifyList(const std::vector<VerifyRow>& rows, std::int32_t exitCode) {
  VerifyListDialog dialog(rows, exitCode);
  dialog.exec();
}

}  // namespace flox::gui
