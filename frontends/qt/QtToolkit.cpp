/*
 * Runs the application's windows and boxes on Qt. RunMainWindow and RunAgreement keep their window
 * on the stack, publish a pointer to it while it lives, and call OnInitDialog, the modal loop and
 * OnDestroy in that order. The other methods use those pointers to find an owner for a box, to
 * pass on notices or to end a loop. Notices collect in notices_ until a message box or the main
 * window has taken them. A quit request is kept as a flag as well, since it can come before a loop
 * has started.
 */
#include "qt/QtToolkit.h"

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>

#include "qt/AgreementWindow.h"
#include "qt/Artwork.h"
#include "qt/FileFilter.h"
#include "qt/MainWindowWidget.h"
#include "qt/QtText.h"
#include "qt/WindowObserver.h"

namespace flox::gui {
namespace {

// Message boxes carry the application's name as their title, so that a box that comes up
// over other windows is known as the tool's.
constexpr wchar_t kApplicationName[] = L"FLOX_Windows";
constexpr wchar_t kAboutTitle[] = L"About FLOX_Windows";
constexpr int kAboutIconSize = 32;

platform::Size SizeOf(const QSize& size) { return {size.width(), size.height()}; }

// Calls the observer once the window's event loop runs (or drops the call with the loop).
template <typename Window, typename Call>
void WhenShown(IWindowObserver* observer, Window& window, Call call) {
  if (observer == nullptr) return;
  // The window is the timer's context object, so Qt drops the call if the window is destroyed
  // first and the captured reference is not used after that. The observer has no such guard and
  // must outlive the call.
  QTimer::singleShot(0, &window, [observer, &window, call] { (observer->*call)(window); });
}

}  // namespace

QtToolkit::QtToolkit(DesktopGeometry desktop) : desktop_(desktop) {
  // Windows come and go one after the other; none of them ends the application by closing.
  QGuiApplication::setQuitOnLastWindowClosed(false);
}

QtToolkit::~QtToolkit() = default;

void QtToolkit::AddNotice(std::wstring notice) {
  notices_.push_back(std::move(notice));
  // ShowNotices replaces the whole text, so it gets the full list and not just the new notice.
  if (mainWindow_ != nullptr) mainWindow_->ShowNotices(notices_);
}

void QtToolkit::ShowPendingNotices() {
  if (notices_.empty()) return;
  std::wstring text;
  for (const std::wstring& notice : notices_) {
    if (!text.empty()) text += L'\n';
    text += notice;
  }
  // Cleared before the box opens: a notice added while the box is up then stays pending instead of
  // being wiped unseen.
  notices_.clear();
  ShowMessageBox({text, {}, platform::MessageBoxButtons::Ok});
}

void QtToolkit::RunMainWindow(platform::IMainWindowEvents& events) {
  MainWindowWidget window(events, deviceNodes_);
  // Set before OnInitDialog, so that a notice, an agreement or a quit request coming from there
  // finds the window.
  mainWindow_ = &window;
  window.ShowNotices(notices_);
  events.OnInitDialog(window);
  // A quit during OnInitDialog has called EndModal before there was a loop to end; the flag keeps
  // the loop from starting.
  if (!quitRequested_) {
    WhenShown(observer_, window, &IWindowObserver::MainWindowShown);
    window.RunModal();
  }
  // Called whether or not the loop ran, so that it pairs with OnInitDialog, and while mainWindow_
  // is still set.
  events.OnDestroy();
  mainWindow_ = nullptr;
  notices_.clear();  // the window has shown them
}

void QtToolkit::RunAgreement(platform::IAgreementEvents& events) {
  AgreementWindow window(events, mainWindow_);
  agreement_ = &window;
  events.OnInitDialog(window);
  if (!quitRequested_) {
    WhenShown(observer_, window, &IWindowObserver::AgreementShown);
    window.RunModal();
  }
  events.OnDestroy();
  agreement_ = nullptr;
}

platform::MessageBoxAnswer QtToolkit::ShowMessageBox(const platform::MessageBoxRequest& request) {
  QMessageBox box(Owner());
  box.setWindowTitle(ToQString(kApplicationName));
  // By default Qt guesses the format and could take a text with angle brackets for markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(ToQString(request.text));
  if (!request.note.empty()) box.setInformativeText(ToQString(request.note));
  if (request.buttons == platform::MessageBoxButtons::OkCancel) {
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  box.setDefaultButton(QMessageBox::Ok);
  // Esc and the close box count as this button, so a box with Ok alone answers Ok however it is
  // closed.
  box.setEscapeButton(request.buttons == platform::MessageBoxButtons::OkCancel ? QMessageBox::Cancel : QMessageBox::Ok);
  WhenShown(observer_, box, &IWindowObserver::MessageBoxShown);
  return box.exec() == QMessageBox::Cancel ? platform::MessageBoxAnswer::Cancel : platform::MessageBoxAnswer::Ok;
}

void QtToolkit::ShowAbout(std::wstring_view text) {
  QMessageBox box(Owner());
  box.setWindowTitle(ToQString(kAboutTitle));
  box.setTextFormat(Qt::PlainText);
  box.setText(ToQString(text));
  box.setIconPixmap(LoadIcon(IDR_MAINFRAME).pixmap(kAboutIconSize, kAboutIconSize));
  box.setStandardButtons(QMessageBox::Ok);
  WhenShown(observer_, box, &IWindowObserver::MessageBoxShown);
  box.exec();
}

std::optional<std::wstring> QtToolkit::ChooseFileToOpen(std::wstring_view title, std::wstring_view filter) {
  // ReadOnly concerns what the dialog itself may do to files and folders, not how the chosen file
  // is opened later.
  const QString path = QFileDialog::getOpenFileName(Owner(), ToQString(title), QString(), QtFileFilter(filter), nullptr,
                                                    QFileDialog::ReadOnly);
  // An empty path is how Qt reports that the user cancelled.
  if (path.isEmpty()) return std::nullopt;
  return ToWide(path);
}

void QtToolkit::RequestQuit() {
  // Nothing here resets the flag: a window run after this still gets OnInitDialog and OnDestroy,
  // but no loop.
  quitRequested_ = true;
  // The agreement's loop can run inside the main window's, so the inner one is told to end first.
  if (agreement_ != nullptr) agreement_->EndModal();
  if (mainWindow_ != nullptr) mainWindow_->EndModal();
}

platform::Size QtToolkit::WorkArea() const {
  // A size given at construction wins over the real screen, here and in ScreenSize. The available
  // geometry leaves out space taken by task bars and panels.
  if (desktop_.workArea) return *desktop_.workArea;
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? SizeOf(screen->availableGeometry().size()) : platform::Size {};
}

platform::Size QtToolkit::ScreenSize() const {
  if (desktop_.screen) return *desktop_.screen;
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? SizeOf(screen->geometry().size()) : platform::Size {};
}

// A main window that is not visible, as in silent mode, is no use as an owner; boxes then come up
// without a parent.
QWidget* QtToolkit::Owner() const { return mainWindow_ != nullptr && mainWindow_->isVisible() ? mainWindow_ : nullptr; }

}  // namespace flox::gui
