#pragma once
// A dialog window made from a template of the program's resources, run modally by a
// message loop of its own: the loop shows every key-down to the logic's filter before the
// dialog manager sees it, and ends when the logic asks the window (or the application) to
// close. The logic's handlers run inside the loop, one at a time.
#include <map>
#include <memory>
#include <string>

#include "platform/DialogToolkit.h"
#include "platform/windows/Win32.h"
#include "win32/ListControl.h"

namespace flox::win32 {

class Win32Toolkit;

// Interface: IDialogWindow, or IMainWindow for the main window.
template <class Interface>
class DialogWindow : public Interface {
 public:
  DialogWindow(Win32Toolkit& toolkit, platform::IDialogEvents& events);
  ~DialogWindow() override;
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;

  // Creates the window (its initialisation handler runs inside), shows it unless it was
  // closed or may not be shown, delivers messages until it is closed, tells the logic that
  // it goes away and destroys it. The owner is disabled meanwhile.
  void RunModal(HWND owner);
  HWND Window() const { return window_; }
  // Ends the loop once the current handler has returned.
  void EndModal();

  void SetTitle(std::wstring_view title) override;
  void SetControlText(int controlId, std::wstring_view text) override;
  void SetControlFont(int controlId, const platform::FontSpec& font) override;
  void EnableControl(int controlId, bool enabled) override;
  void MoveControl(int controlId, const platform::Rect& bounds) override;
  void MoveWindow(const platform::Rect& bounds) override;
  void AddSystemMenuItem(int command, std::wstring_view text) override;
  void Invalidate() override;
  void RepaintNow() override;
  void RequestClose() override;

 protected:
  // The window's own messages; false lets the dialog manager handle the message.
  virtual bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  virtual void OnInitDialog() = 0;
  virtual bool MayShow() const { return true; }
  // The loop is about to run: a watcher is told once it does.
  virtual void OnShown() {}

  // Posted to the window when its loop runs, for the toolkit's watcher.
  static constexpr UINT kWatcherMessage = WM_APP + 1;

  Win32Toolkit& toolkit_;
  platform::IDialogEvents& events_;

 private:
  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  bool FilterKey(const MSG& message);

  HWND window_ = nullptr;
  bool closing_ = false;
  std::map<int, HFONT> fonts_;
};

// The main window: template 102, the banner, the drive list and the system menu.
class MainWindow final : public DialogWindow<platform::IMainWindow> {
 public:
  MainWindow(Win32Toolkit& toolkit, platform::IMainWindowEvents& events);
  ~MainWindow() override;

  platform::IListView& DriveList() override;
  ListControl* List() const { return list_.get(); }

 protected:
  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void OnInitDialog() override;
  bool MayShow() const override;
  void OnShown() override;

 private:
  bool OnNotify(const NMHDR& header, LRESULT& result);
  void Paint();

  platform::IMainWindowEvents& mainEvents_;
  std::unique_ptr<ListControl> list_;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
};

// The agreement: template 108, laid out by its size handler.
class AgreementWindow final : public DialogWindow<platform::IDialogWindow> {
 public:
  AgreementWindow(Win32Toolkit& toolkit, platform::IAgreementEvents& events);

 protected:
  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void OnInitDialog() override;
  void OnShown() override;

 private:
  platform::IAgreementEvents& agreementEvents_;
};

}  // namespace flox::win32
