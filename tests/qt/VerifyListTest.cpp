// The window of flox-gui --verify: one line a drive with its verdict and why, and the
// counts with what the exit code asks of the user.
#include <gtest/gtest.h>

#include <QtWidgets/QLabel>
#include <QtWidgets/QTableWidget>

#include "app/VerifyRun.h"
#include "qt/VerifyListDialog.h"

namespace flox {
namespace {

TEST(VerifyList, ShowsEveryDrivesVerdictAndWhyAndTheCounts) {
  VerifyRow reverted;
  reverted.driveNumber = 1;
  reverted.serial = "REVERTS";
  reverted.verdict = VerifyVerdict::Reverted;
  reverted.why = "runs N1550X07, not N1550X08; power cycles 7 then, 8 now";
  VerifyRow missing;
  missing.serial = "GONE";
  missing.verdict = VerifyVerdict::Missing;
  missing.why = "not found";
  const gui::VerifyListDialog dialog({reverted, missing}, 6);

  const QTableWidget& table = *dialog.Table();
  ASSERT_EQ(table.rowCount(), 2);
  auto cell = [&](int row, const QString& header) {
    for (int column = 0; column < table.columnCount(); ++column) {
      if (table.horizontalHeaderItem(column)->text() == header) return table.item(row, column)->text();
    }
    return QStringLiteral("(no column %1)").arg(header);
  };
  EXPECT_EQ(cell(0, "No"), "1");
  EXPECT_EQ(cell(0, "Verdict"), "reverted");
  EXPECT_EQ(cell(0, "Why"), QString::fromStdString(reverted.why));
  EXPECT_EQ(cell(1, "No"), "-");
  EXPECT_EQ(cell(1, "Verdict"), "missing");
  EXPECT_TRUE(dialog.Summary()->text().contains("reverted 1, failed 0, missing 1"))
      << dialog.Summary()->text().toStdString();
  EXPECT_TRUE(dialog.Summary()->text().contains("look at it"));
}

}  // namespace
}  // namespace flox
