#pragma once
// A walk through the program that saves what a user sees on the way, for anyone to look at
// without a display: the agreement (then ACCEPT), the main window after start-up (then
// Start), the main window after the run with the summary box over it (then OK), and the
// window is closed. Started with --screenshots=DIR.
#include <QtCore/QDir>
#include <QtCore/QStringList>

#include <optional>

#include "qt/WindowObserver.h"

namespace flox::gui {

// The DIR of --screenshots=DIR, when the arguments hold one.
std::optional<QString> ScreenshotDirectory(const QStringList& arguments);

class ScreenshotTour final : public IWindowObserver {
 public:
  explicit ScreenshotTour(const QString& directory);

  // False when the directory cannot be made.
  bool Prepare();
  // The pictures written so far, and whether every one could be written.
  const QStringList& Saved() const { return saved_; }
  bool Failed() const { return failed_; }

  void AgreementShown(AgreementWindow& window) override;
  void MainWindowShown(MainWindowWidget& window) override;
  void MessageBoxShown(QMessageBox& box) override;

 private:
  void Save(QWidget& widget, const QString& name);

  QDir directory_;
  MainWindowWidget* mainWindow_ = nullptr;
  QStringList saved_;
  bool failed_ = false;
};

}  // namespace flox::gui
