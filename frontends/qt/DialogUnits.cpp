/*
 * Builds the template's font, measures it into base units and scales template rectangles to pixels
 * with them; fonts that windows ask for are derived from the same dialog font.
 */
#include "qt/DialogUnits.h"

#include <QtGui/QFontMetrics>

#include <algorithm>

namespace flox::gui {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

int Scale(int value, int unit, int divisor) {
  // Round half away from zero, as the Windows dialog manager does, so that a control lands
  // on the pixel the template puts it at there.
  const int product = value * unit;
  // Integer division truncates toward zero, so a negative product is negated first: 7 * 6 / 4 =
  // 10.5 gives 11, and -7 gives -11.
  return product >= 0 ? (product + divisor / 2) / divisor : -((-product + divisor / 2) / divisor);
}

}  // namespace

DialogBaseUnits MeasureDialogBaseUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const int alphabetWidth = metrics.horizontalAdvance(QLatin1String(kAlphabet));
  return {(alphabetWidth / 26 + 1) / 2, metrics.height()};
}

QRect DialogUnitsToPixels(const DialogBaseUnits& units, int x, int y, int width, int height) {
  const int left = Scale(x, units.x, 4);
  const int top = Scale(y, units.y, 8);
  // The far edge is scaled, not the width, so controls that share an edge in units share it in
  // pixels. With units.x 6, x 1 and width 1 span pixels 2 to 3.
  const int right = Scale(x + width, units.x, 4);
  const int bottom = Scale(y + height, units.y, 8);
  return QRect(left, top, right - left, bottom - top);
}

QFont DialogFont(const platform::DialogTemplate& dialog) {
  QFont font(QString::fromWCharArray(dialog.fontName.data(), static_cast<qsizetype>(dialog.fontName.size())));
  font.setStyleHint(QFont::SansSerif);
  if (dialog.fontPoints > 0) font.setPointSize(dialog.fontPoints);
  return font;
}

QFont DerivedFont(const QFont& dialogFont, const platform::FontSpec& wanted) {
  QFont font(dialogFont);
  if (wanted.weight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp(wanted.weight, 100, 900)));
  if (wanted.height > 0) {
    int pixels = wanted.height;
    // The pixel size leaves out part of the line height, so the search starts at the wanted height
    // and steps down until the line fits, or stops at 1.
    font.setPixelSize(pixels);
    while (pixels > 1 && QFontMetrics(font).height() > wanted.height) font.setPixelSize(--pixels);
  }
  return font;
}

}  // namespace flox::gui
