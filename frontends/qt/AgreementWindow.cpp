#include "qt/AgreementWindow.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QResizeEvent>
#include <QtGui/QWindow>

namespace flox::gui {
namespace {

Qt::WindowFlags FlagsFor(const platform::DialogTemplate& dialogTemplate) {
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (dialogTemplate.hasSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  return flags;
}

}  // namespace

AgreementWindow::AgreementWindow(platform::IAgreementEvents& events, QWidget* owner)
    : TemplateDialog(owner, FlagsFor(events.Template()), events), events_(events) {
  setObjectName(QStringLiteral("agreement"));
  setWindowModality(Qt::ApplicationModal);
  resize(controls_.ClientSize());
}

void AgreementWindow::MoveWindow(const platform::Rect& bounds) {
  // The bounds are the whole window, frame included, so the client area is smaller by the
  // frame. The frame is known once the window exists in the window system (a window manager
  // that decorates only after showing tells it later; until then it counts as none).
  create();
  const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
  setGeometry(ToQRect(bounds).marginsRemoved(frame));
}

void AgreementWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  events_.OnSize(event->size().width(), event->size().height());
}

void AgreementWindow::closeEvent(QCloseEvent* event) {
  if (!CloseRequested()) event->ignore();
}

void AgreementWindow::reject() { events_.OnCommand(platform::kIdCancel); }

}  // namespace flox::gui
