#pragma once
// The program's pictures by resource number: the banner bitmaps 130, 131 and 132 and the
// icon 128, drawn for this build (see artwork/) and embedded in the program.
#include <QtGui/QIcon>
#include <QtGui/QPixmap>

namespace flox::gui {

inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDB_BANNER_BAND = 130;    // 881 x 75, stretched over the width
inline constexpr int IDB_BANNER_EMBLEM = 131;  // 109 x 75, at the left edge
inline constexpr int IDB_BANNER_TITLE = 132;   // 361 x 75, 10 pixels from the right edge

// The bitmap of a number; a null pixmap for a number the program does not carry.
QPixmap LoadBitmap(int id);
QIcon LoadIcon(int id);

// The banner at the top of a client area of this width: the band stretched over the whole
// width, the emblem at the left edge, the title with its right edge 10 pixels from the
// right, in this order.
void DrawBanner(QPainter& painter, int clientWidth);

inline constexpr int kBannerHeight = 75;

}  // namespace flox::gui
