/*
 * Turns resource numbers into embedded pictures and paints the banner from three of them. Icons
 * and banner parts all load through LoadBitmap, which registers the resources before its first
 * lookup.
 */
#include "qt/Artwork.h"

#include <QtGui/QPainter>

// Resources compiled into a static library must be registered by name.
static void RegisterArtwork() { Q_INIT_RESOURCE(flox); }

namespace flox::gui {
namespace {

QString ResourcePath(int id) {
  switch (id) {
    case IDR_MAINFRAME: return QStringLiteral(":/flox/icon-128.png");
    case IDB_BANNER_BAND: return QStringLiteral(":/flox/banner-130.png");
    case IDB_BANNER_EMBLEM: return QStringLiteral(":/flox/banner-131.png");
    case IDB_BANNER_TITLE: return QStringLiteral(":/flox/banner-132.png");
    default: return {};
  }
}

constexpr int kTitleRightMargin = 10;

}  // namespace

QPixmap LoadBitmap(int id) {
  // A function-local static is initialised once, so registration runs on the first call only and
  // before any path is opened.
  static const bool registered = (RegisterArtwork(), true);
  (void)registered;
  const QString path = ResourcePath(id);
  return path.isEmpty() ? QPixmap() : QPixmap(path);
}

QIcon LoadIcon(int id) {
  const QPixmap picture = LoadBitmap(id);
  return picture.isNull() ? QIcon() : QIcon(picture);
}

void DrawBanner(QPainter& painter, int clientWidth) {
  const QPixmap band = LoadBitmap(IDB_BANNER_BAND);
  const QPixmap emblem = LoadBitmap(IDB_BANNER_EMBLEM);
  const QPixmap title = LoadBitmap(IDB_BANNER_TITLE);
  painter.drawPixmap(QRect(0, 0, clientWidth, kBannerHeight), band);
  painter.drawPixmap(0, 0, emblem);
  // Placed by its right edge: at a client width of 881, a title 361 wide starts at 881 - 10 - 361
  // = 510.
  painter.drawPixmap(clientWidth - kTitleRightMargin - title.width(), 0, title);
}

}  // namespace flox::gui
