/*
 * The filter sits on the application object, so it sees key presses before their receivers do, and
 * the dialog logic's answer decides whether a key goes any further.
 */
#include "qt/DialogKeyFilter.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace flox::gui {

platform::KeyEvent TranslateKey(const QKeyEvent& event) {
  platform::KeyEvent key;
  switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: key.key = platform::Key::Enter; break;
    case Qt::Key_Escape: key.key = platform::Key::Escape; break;
    case Qt::Key_F4: key.key = platform::Key::F4; break;
    default: key.key = platform::Key::Other; break;
  }
  key.system = (event.modifiers() & Qt::AltModifier) != 0;
  return key;
}

DialogKeyFilter::DialogKeyFilter(QWidget& dialog, platform::IDialogEvents& events) : dialog_(dialog), events_(events) {
  qApp->installEventFilter(this);
}

DialogKeyFilter::~DialogKeyFilter() { qApp->removeEventFilter(this); }

bool DialogKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // Receivers that are no widgets, such as a QWindow, fail the cast. isAncestorOf stops at window
  // borders, so keys typed in a separate window owned by the dialog are left alone.
  if (widget == nullptr || (widget != &dialog_ && !dialog_.isAncestorOf(widget))) return false;
  // True ends the event here, false lets it go on to its receiver.
  return events_.PreTranslateKey(TranslateKey(*static_cast<QKeyEvent*>(event)));
}

}  // namespace flox::gui
