// Draws the desktop front end's artwork: the three banner bitmaps of the main window and the
// application icon. Run once when the pictures change; its output is kept in
// frontends/qt/resources/ and embedded through flox.qrc.
//
//   flox-draw-artwork DIR   writes DIR/banner-130.png, banner-131.png, banner-132.png, icon-128.png
#include <QtCore/QDir>
#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cstdio>

namespace {

const QColor kNavy(11, 37, 69);
const QColor kDeepBlue(19, 49, 92);
const QColor kTeal(27, 73, 101);
const QColor kAccentBlue(95, 168, 211);
const QColor kAmber(244, 162, 89);
const QColor kSteel(214, 224, 234);

QImage NewImage(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// The band behind everything: it is stretched to the window's width, so it has no detail
// that stretching would spoil; rows of faint cells suggest flash memory.
QImage DrawBand() {
  QImage image = NewImage(881, 75);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient gradient(0, 0, 881, 75);
  gradient.setColorAt(0.0, kNavy);
  gradient.setColorAt(0.55, kDeepBlue);
  gradient.setColorAt(1.0, kTeal);
  painter.fillRect(image.rect(), gradient);
  painter.setPen(Qt::NoPen);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 96; ++column) {
      const int alpha = 10 + ((column * 7 + row * 13) % 5) * 6;
      painter.setBrush(QColor(255, 255, 255, alpha));
      painter.drawRect(QRectF(130 + column * 7.8, 44 + row * 8, 5, 5));
    }
  }
  painter.fillRect(QRect(0, 72, 881, 3), kAccentBlue);
  return image;
}

// A 2.5-inch drive seen from above with an arrow pointing up through it: new firmware.
void DrawDriveWithArrow(QPainter& painter, const QRectF& box) {
  const qreal unit = box.width() / 100.0;
  const QRectF body(box.left() + 8 * unit, box.top() + 14 * unit, 84 * unit, 62 * unit);
  painter.setPen(QPen(kNavy, 2.5 * unit));
  painter.setBrush(kSteel);
  painter.drawRoundedRect(body, 8 * unit, 8 * unit);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kNavy);
  for (int pin = 0; pin < 7; ++pin) {  // the connector along the bottom edge
    painter.drawRect(QRectF(body.left() + 12 * unit + pin * 9 * unit, body.bottom() - 11 * unit, 5 * unit, 7 * unit));
  }
  painter.setBrush(QColor(kAccentBlue.red(), kAccentBlue.green(), kAccentBlue.blue(), 160));
  painter.drawRoundedRect(QRectF(body.left() + 10 * unit, body.top() + 9 * unit, 40 * unit, 24 * unit), 3 * unit,
                          3 * unit);

  QPainterPath arrow;
  const qreal x = box.left() + 70 * unit;
  arrow.moveTo(x, box.top() + 4 * unit);
  arrow.lineTo(x + 22 * unit, box.top() + 32 * unit);
  arrow.lineTo(x + 9 * unit, box.top() + 32 * unit);
  arrow.lineTo(x + 9 * unit, box.top() + 66 * unit);
  arrow.lineTo(x - 9 * unit, box.top() + 66 * unit);
  arrow.lineTo(x - 9 * unit, box.top() + 32 * unit);
  arrow.lineTo(x - 22 * unit, box.top() + 32 * unit);
  arrow.closeSubpath();
  painter.setPen(QPen(kNavy, 2.5 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(kAmber);
  painter.drawPath(arrow);
}

// The emblem at the banner's left edge; transparent around it so the band shows through.
QImage DrawEmblem() {
  QImage image = NewImage(109, 75);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  DrawDriveWithArrow(painter, QRectF(14, 2, 80, 80));
  return image;
}

// The tool's name at the banner's right end.
QImage DrawTitle() {
  QImage image = NewImage(361, 75);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QFont heading("DejaVu Sans");
  heading.setPixelSize(23);
  heading.setBold(true);
  heading.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
  painter.setFont(heading);
  painter.setPen(Qt::white);
  painter.drawText(QRect(0, 6, 357, 32), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("FIELD FIRMWARE UPDATE"));
  QFont line("DejaVu Sans");
  line.setPixelSize(13);
  painter.setFont(line);
  painter.setPen(kAccentBlue.lighter(130));
  painter.drawText(QRect(0, 38, 357, 22), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("QX211 SATA solid-state drives"));
  return image;
}

QImage DrawIcon() {
  QImage image = NewImage(256, 256);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient gradient(0, 0, 256, 256);
  gradient.setColorAt(0.0, kDeepBlue);
  gradient.setColorAt(1.0, kTeal);
  painter.setPen(Qt::NoPen);
  painter.setBrush(gradient);
  painter.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);
  DrawDriveWithArrow(painter, QRectF(28, 34, 200, 200));
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const QDir directory(QString::fromLocal8Bit(argv[1]));
  const bool saved = DrawBand().save(directory.filePath("banner-130.png")) &&
                     DrawEmblem().save(directory.filePath("banner-131.png")) &&
                     DrawTitle().save(directory.filePath("banner-132.png")) &&
                     DrawIcon().save(directory.filePath("icon-128.png"));
  if (!saved) {
    std::fprintf(stderr, "%s: cannot write the pictures into %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
