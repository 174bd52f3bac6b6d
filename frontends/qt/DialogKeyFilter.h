#pragma once
// Hands every key press meant for a dialog (the dialog itself or any control in it) to the
// dialog's logic before the dialog or the control sees it, so the logic can swallow keys
// such as Enter, Esc or Alt+F4 whichever control has the focus.
#include <QtCore/QObject>

#include "platform/DialogToolkit.h"

class QKeyEvent;
class QWidget;

namespace flox::gui {

// The key as the dialog logic knows it.
platform::KeyEvent TranslateKey(const QKeyEvent& event);

class DialogKeyFilter final : public QObject {
 public:
  // Watches the application's events for as long as this object lives.
  DialogKeyFilter(QWidget& dialog, platform::IDialogEvents& events);
  ~DialogKeyFilter() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& dialog_;
  platform::IDialogEvents& events_;
};

}  // namespace flox::gui
