#pragma once
// The dialog toolkit realised with Qt Widgets: the application's windows run modally on
// Qt's event loop, one at a time, on the one thread.
#include <optional>
#include <string>
#include <vector>

#include "app/MachineSession.h"
#include "platform/DialogToolkit.h"

class QWidget;

namespace flox::gui {

class AgreementWindow;
class IWindowObserver;
class MainWindowWidget;

// Where windows may go. Left empty, the primary screen says; tests give their own.
struct DesktopGeometry {
  std::optional<platform::Size> workArea;
  std::optional<platform::Size> screen;
};

class QtToolkit final : public platform::IDialogToolkit {
 public:
  explicit QtToolkit(DesktopGeometry desktop = {});
  ~QtToolkit() override;

  void SetObserver(IWindowObserver* observer) { observer_ = observer; }

  // The device nodes, shown when the pointer rests on a row.
  void SetDeviceNodeLookup(DeviceNodeLookup lookup) { deviceNodes_ = std::move(lookup); }

  // Something the user must know that the windows' own texts do not say (for example that
  // drives could not be opened without root). The main window shows what arrives before it
  // or while it is up; what reaches no window stays pending for ShowPendingNotices.
  void AddNotice(std::wstring notice);
  // Shows the pending notices in a message box and forgets them.
  void ShowPendingNotices();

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
  QWidget* Owner() const;

  DesktopGeometry desktop_;
  IWindowObserver* observer_ = nullptr;
  DeviceNodeLookup deviceNodes_;
  MainWindowWidget* mainWindow_ = nullptr;
  AgreementWindow* agreement_ = nullptr;
  std::vector<std::wstring> notices_;
  bool quitRequested_ = false;
};

}  // namespace flox::gui
