/*
 * Small stateless converters between the toolkit's strings, colours and rectangles and Qt's,
 * returning new values.
 */
#pragma once
// Texts and colours between the application's wide strings and Qt's types.
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <string>
#include <string_view>

#include "platform/DialogToolkit.h"

namespace flox::gui {

inline QString ToQString(std::wstring_view text) {
  // The length goes along, so the view needs no terminating zero.
  return QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::wstring ToWide(const QString& text) { return text.toStdWString(); }

inline QColor ToQColor(const platform::Colour& colour) { return QColor(colour.red, colour.green, colour.blue); }

inline QRect ToQRect(const platform::Rect& rect) { return QRect(rect.left, rect.top, rect.Width(), rect.Height()); }

inline platform::Rect ToRect(const QRect& rect) {
  // Right and bottom lie one past the last pixel: left 10 and width 5 give 15, where
  // QRect::right() would say 14.
  return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

}  // namespace flox::gui
