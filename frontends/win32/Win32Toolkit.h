#pragma once
// The dialog toolkit on the Win32 API: the dialogs of the program's resource script,
// common controls version 6, modal message boxes and the file-open dialog. One window is
// modal at a time, on the one thread.
#include <functional>
#include <optional>
#include <string>

#include "platform/DialogToolkit.h"
#include "platform/windows/Win32.h"

namespace flox::win32 {

class MainWindow;
class AgreementWindow;

// Told when a window has come up and its loop runs, so that a scripted self-test can act
// on it (tests and the screenshot tour); absent in normal use.
class IWindowWatcher {
 public:
  virtual ~IWindowWatcher() = default;
  virtual void MainWindowShown(MainWindow& window) = 0;
  virtual void AgreementShown(AgreementWindow& window) = 0;
  // A message box is about to be shown; the watcher may answer it in its place.
  virtual std::optional<platform::MessageBoxAnswer> MessageBoxShown(const platform::MessageBoxRequest& request) = 0;
};

class Win32Toolkit final : public platform::IDialogToolkit {
 public:
  Win32Toolkit();

  void SetWatcher(IWindowWatcher* watcher) { watcher_ = watcher; }
  IWindowWatcher* Watcher() const { return watcher_; }
  bool QuitRequested() const { return quitRequested_; }

  void RunMainWindow(platform::IMainWindowEvents& events) override;
  void RunAgreement(platform::IAgreementEvents& events) override;
  platform::MessageBoxAnswer ShowMessageBox(const platform::MessageBoxRequest& request) override;
  void ShowAbout(std::wstring_view text) override;
  std::optional<std::wstring> ChooseFileToOpen(std::wstring_view title, std::wstring_view filter) override;
  void RequestQuit() override;
  platform::Size WorkArea() const override;
  platform::Size ScreenSize() const override;

 private:
  // The window message boxes belong to: the main window while it is shown.
  HWND Owner() const;

  IWindowWatcher* watcher_ = nullptr;
  MainWindow* mainWindow_ = nullptr;
  AgreementWindow* agreement_ = nullptr;
  bool quitRequested_ = false;
};

}  // namespace flox::win32
