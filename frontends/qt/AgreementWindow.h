#pragma once
// The agreement dialog of template 108 in Qt: heading, agreement text, ACCEPT and DECLINE.
// It has no close box, and a close request from the window system (Alt+F4 on most desktops)
// is refused: only the logic closes it.
#include "qt/TemplateDialog.h"

namespace flox::gui {

class AgreementWindow final : public TemplateDialog<platform::IDialogWindow> {
 public:
  AgreementWindow(platform::IAgreementEvents& events, QWidget* owner);

  // The window's outer bounds, in screen coordinates.
  void MoveWindow(const platform::Rect& bounds) override;
  // The dialog has no system menu.
  void AddSystemMenuItem(int, std::wstring_view) override {}

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Esc: the dialog's cancel action, which the logic decides.
  void reject() override;

 private:
  platform::IAgreementEvents& events_;
};

}  // namespace flox::gui
