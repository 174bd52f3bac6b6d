// The conversions the windows rest on: dialog units to pixels, fonts by cell height, file
// filters.
#include <gtest/gtest.h>

#include <QtGui/QFontMetrics>

#include "qt/DialogUnits.h"
#include "qt/FileFilter.h"

namespace flox::gui {
namespace {

TEST(DialogUnits, TemplatePositionsScaleWithTheFontAndRoundAsTheWindowSystemDoes) {
  struct Case {
    DialogBaseUnits units;
    int x, y, width, height;
    QRect pixels;
  };
  const Case cases[] = {
      // The drive list of the main window with the classic 6 x 13 units.
      {{6, 13}, 7, 52, 541, 110, QRect(11, 85, 811, 178)},
      // The Start button with 7 x 16 units.
      {{7, 16}, 378, 164, 82, 18, QRect(662, 328, 143, 36)},
      {{6, 13}, 0, 0, 0, 0, QRect(0, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DialogUnitsToPixels(c.units, c.x, c.y, c.width, c.height), c.pixels) << c.x << "," << c.y;
  }
}

TEST(DialogUnits, BaseUnitsComeFromTheFontsLettersAndLineHeight) {
  QFont font;
  font.setPixelSize(13);
  const DialogBaseUnits units = MeasureDialogBaseUnits(font);
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(units.x, (letters / 26 + 1) / 2);
  EXPECT_EQ(units.y, metrics.height());
}

TEST(DerivedFont, APositiveHeightIsTheWholeCellAndWeight1000IsTheHeaviest) {
  QFont dialog;
  dialog.setPointSize(8);
  const QFont heading = DerivedFont(dialog, {30, 1000});
  EXPECT_LE(QFontMetrics(heading).height(), 30);
  EXPECT_GE(QFontMetrics(heading).height(), 24);
  EXPECT_EQ(heading.weight(), QFont::Black);
  const QFont text = DerivedFont(dialog, {15, 0});
  EXPECT_LE(QFontMetrics(text).height(), 15);
  EXPECT_EQ(text.weight(), dialog.weight());
}

TEST(FileFilter, PairsOfDescriptionAndPatternsBecomeQtFilters) {
  EXPECT_EQ(QtFileFilter(L"FW Files (*.bin)|*.bin|All Files (*.*)|*.*|"), "FW Files (*.bin);;All Files (*)");
  EXPECT_EQ(QtFileFilter(L"Images|*.png;*.jpg|"), "Images (*.png *.jpg)");
  EXPECT_EQ(QtFileFilter(L""), "");
}

}  // namespace
}  // namespace flox::gui
