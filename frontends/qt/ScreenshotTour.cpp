#include "qt/ScreenshotTour.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QPixmap>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include "app/DialogTemplates.h"
#include "qt/AgreementWindow.h"
#include "qt/MainWindowWidget.h"

namespace flox::gui {
namespace {

const QString kOption = QStringLiteral("--screenshots=");
constexpr int kWiderBy = 360;  // pixels

void Press(QWidget* control) {
  if (auto* button = qobject_cast<QPushButton*>(control)) button->click();
}

}  // namespace

std::optional<QString> ScreenshotDirectory(const QStringList& arguments) {
  for (const QString& argument : arguments) {
    if (argument.startsWith(kOption) && argument.size() > kOption.size()) {
      return argument.mid(kOption.size());
    }
  }
  return std::nullopt;
}

ScreenshotTour::ScreenshotTour(const QString& directory) : directory_(directory) {}

bool ScreenshotTour::Prepare() { return directory_.mkpath(QStringLiteral(".")); }

void ScreenshotTour::AgreementShown(AgreementWindow& window) {
  Save(window, QStringLiteral("agreement.png"));
  Press(window.Control(IDC_ACCEPT));
}

void ScreenshotTour::MainWindowShown(MainWindowWidget& window) {
  mainWindow_ = &window;
  Save(window, QStringLiteral("main-window.png"));
  // Start runs inside the click; the summary box of the run comes to MessageBoxShown.
  Press(window.Control(IDC_START));
  // Whatever the run said, the tour ends here.
  QTimer::singleShot(0, &window, [&window] { window.close(); });
}

void ScreenshotTour::MessageBoxShown(QMessageBox& box) {
  if (mainWindow_ != nullptr) {
    Save(*mainWindow_, QStringLiteral("main-window-after-run.png"));
    // Made wider, the window gives the model names, volumes and verdicts room for their
    // whole texts.
    const QSize first = mainWindow_->size();
    mainWindow_->resize(first + QSize(kWiderBy, 0));
    QCoreApplication::processEvents();
    Save(*mainWindow_, QStringLiteral("main-window-wider-after-run.png"));
    mainWindow_->resize(first);
  }
  Save(box, QStringLiteral("run-summary.png"));
  Press(box.button(QMessageBox::Ok));
}

void ScreenshotTour::Save(QWidget& widget, const QString& name) {
  const QString path = directory_.filePath(name);
  if (widget.grab().save(path)) {
    saved_ << path;
  } else {
    failed_ = true;
  }
}

}  // namespace flox::gui
