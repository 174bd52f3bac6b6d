#pragma once
// Lets a caller act inside the toolkit's modal windows once each is up: the screenshot tour
// and the tests use it to look at a window and press its buttons as a user would. Every
// call comes from within the window's own event loop.
class QMessageBox;

namespace flox::gui {

class AgreementWindow;
class MainWindowWidget;

class IWindowObserver {
 public:
  virtual ~IWindowObserver() = default;
  virtual void AgreementShown(AgreementWindow& window) = 0;
  virtual void MainWindowShown(MainWindowWidget& window) = 0;
  virtual void MessageBoxShown(QMessageBox& box) = 0;
};

}  // namespace flox::gui
