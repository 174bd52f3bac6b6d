#pragma once
// What every dialog built from a template does the same way: its controls at the template's
// positions, the logic's key filter, the operations the logic performs on the window, and
// a modal run that lasts until the logic (or the toolkit) ends it.
#include <QtCore/QEventLoop>
#include <QtWidgets/QDialog>

#include "platform/DialogToolkit.h"
#include "qt/Artwork.h"
#include "qt/DialogKeyFilter.h"
#include "qt/QtText.h"
#include "qt/TemplateControls.h"

namespace flox::gui {

template <typename WindowInterface>
class TemplateDialog : public QDialog, public WindowInterface {
 public:
  TemplateDialog(QWidget* owner, Qt::WindowFlags flags, platform::IDialogEvents& events)
      : QDialog(owner, flags),
        controls_(*this, events.Template(), [&events](int id) { events.OnCommand(id); }),
        keys_(*this, events) {
    setWindowTitle(ToQString(events.Template().caption));
    setWindowIcon(LoadIcon(IDR_MAINFRAME));
  }

  // Shows the window and delivers events until EndModal. Returns at once when the window
  // was asked to close already, or may not be shown (nobody could close it then).
  void RunModal() {
    if (closeRequested_ || !MayShow()) return;
    show();
    QEventLoop loop;
    loop_ = &loop;
    loop.exec();
    loop_ = nullptr;
    hide();
  }
  // Ends RunModal once the current handler has returned.
  void EndModal() {
    closeRequested_ = true;
    if (loop_ != nullptr) loop_->exit();
  }
  bool CloseRequested() const { return closeRequested_; }

  QWidget* Control(int controlId) const { return controls_.Control(controlId); }

  void SetTitle(std::wstring_view title) override { setWindowTitle(ToQString(title)); }
  void SetControlText(int controlId, std::wstring_view text) override { controls_.SetText(controlId, text); }
  void SetControlFont(int controlId, const platform::FontSpec& font) override { controls_.SetFont(controlId, font); }
  void EnableControl(int controlId, bool enabled) override { controls_.Enable(controlId, enabled); }
  void MoveControl(int controlId, const platform::Rect& bounds) override { controls_.Move(controlId, bounds); }
  void Invalidate() override { update(); }
  void RepaintNow() override { repaint(); }
  void RequestClose() override { EndModal(); }

 protected:
  virtual bool MayShow() const { return true; }

  TemplateControls controls_;

 private:
  DialogKeyFilter keys_;
  QEventLoop* loop_ = nullptr;
  bool closeRequested_ = false;
};

}  // namespace flox::gui
