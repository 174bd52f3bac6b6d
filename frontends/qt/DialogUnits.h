#pragma once
// Dialog templates give positions in dialog units, which scale with the dialog's font. The
// conversion is the one the Windows dialog manager makes, so that a template is laid out
// alike on every system: a horizontal unit is a quarter of
// the font's average character width, a vertical unit an eighth of its character height.
//   x px = du * averageCharWidth / 4     y px = du * characterHeight / 8   (rounded)
// The average width is measured as that system measures it: the advance of the 52 Latin
// letters, halved per letter pair and rounded ((width / 26 + 1) / 2). The height is the
// font's line height (ascent + descent).
#include <QtCore/QRect>
#include <QtGui/QFont>

#include "platform/DialogToolkit.h"

namespace flox::gui {

struct DialogBaseUnits {
  int x = 0;  // average character width, pixels
  int y = 0;  // character height, pixels
};

DialogBaseUnits MeasureDialogBaseUnits(const QFont& font);

// A rectangle in dialog units, in pixels.
QRect DialogUnitsToPixels(const DialogBaseUnits& units, int x, int y, int width, int height);

// The template's font ("MS Shell Dlg", 8 point): the family where the system has it,
// otherwise the system's closest sans-serif face at that size.
QFont DialogFont(const platform::DialogTemplate& dialog);

// A font derived from the dialog's font the way the windows ask for one: a positive height
// is the whole character cell (the largest pixel size whose line height fits), weight 0 is
// the default weight and 100 .. 1000 run from thin to the heaviest.
QFont DerivedFont(const QFont& dialogFont, const platform::FontSpec& wanted);

}  // namespace flox::gui
