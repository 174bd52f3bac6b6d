/*
 * Runs the whole program inside the test process: the constructor copies the demo machine beside
 * the test's log, and Run starts the program on that copy with a Qt toolkit that has the scripted
 * user as its observer. The user's handlers count the window or keep the message text, then call
 * the test's callback or press a default button. The other helpers click and read the drive list
 * through its viewport, by model row and column. Silent mode and the exit code outlive a test, so
 * the fixture resets them both before and after it.
 */
#include "qt/GuiFixture.h"

#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

#include <filesystem>

#include "app/DialogTemplates.h"
#include "app/DriveList.h"
#include "app/Launch.h"
#include "app/ProcessState.h"
#include "qt/QtText.h"

namespace flox::testing {

void ScriptedUser::AgreementShown(gui::AgreementWindow& window) {
  ++agreementsShown;
  if (onAgreement) {
    onAgreement(window);
  } else {
    Press(window.Control(IDC_ACCEPT));
  }
}

void ScriptedUser::MainWindowShown(gui::MainWindowWidget& window) {
  ++mainWindowsShown;
  if (onMainWindow) onMainWindow(window);
  // Whatever the test did, the window goes as the user closes it.
  if (window.isVisible()) Press(window.Control(IDC_CLOSE));
}

void ScriptedUser::MessageBoxShown(QMessageBox& box) {
  messages.push_back(box.text());
  if (onMessageBox) {
    onMessageBox(box);
  } else {
    Press(box.button(QMessageBox::Ok));
  }
}

void Press(QWidget* button) {
  // A failed ASSERT leaves only this function; the caller goes on with the failure recorded and no
  // click made.
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
}

void ClickRow(gui::DriveListView& list, int row) {
  const QRect cell = list.visualRect(list.model()->index(row, kColumnName));
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
}

int RowOfDrive(const gui::DriveListView& list, int driveNumber) {
  for (int row = 0; row < list.GetItemCount(); ++row) {
    if (list.GetItemText(row, kColumnNo) == std::to_wstring(driveNumber)) return row;
  }
  return -1;
}

namespace {

QImage CellImage(gui::DriveListView& list, int row, int column) {
  list.clearSelection();  // the selection's highlight would cover the cell's colours
  const QRect cell = list.visualRect(list.model()->index(row, column));
  return list.viewport()->grab(cell).toImage();
}

}  // namespace

QColor CellBackground(gui::DriveListView& list, int row, int column) {
  const QImage image = CellImage(list, row, column);
  return image.pixelColor(3, image.height() / 2);
}

bool CellHasColour(gui::DriveListView& list, int row, int column, const QColor& colour) {
  const QImage image = CellImage(list, row, column);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      // The three channel differences are summed: a pixel off by 8 in each channel has distance 24
      // and matches, one off by 9 in each has 27 and does not.
      const int distance = std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                           std::abs(pixel.blue() - colour.blue());
      if (distance <= 24) return true;
    }
  }
  return false;
}

GuiTest::GuiTest() {
  SilentMode() = 0;
  ExitCode() = kExitNoneUpdated;
  // copy_file without options throws when the target exists, so the log's directory must not hold
  // a demo.json yet.
  const std::filesystem::path copy = log.path().parent_path() / "demo.json";
  std::filesystem::copy_file(FLOX_DEMO_MACHINE, copy);
  machineFile = copy.wstring();
}

GuiTest::~GuiTest() {
  SilentMode() = 0;
  ExitCode() = kExitNoneUpdated;
}

int GuiTest::Run(const std::vector<std::wstring>& extraArguments, gui::DesktopGeometry desktop) {
  std::vector<std::wstring> arguments {L"--simulate=" + machineFile, L"--fast", L"/log=" + log.path().wstring()};
  arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
  // The toolkit lasts for one run, while session, user and notices belong to the fixture: they can
  // be checked afterwards, and counts, messages and notices add up over several runs.
  gui::QtToolkit toolkit(desktop);
  toolkit.SetObserver(&user);
  if (beforeRun) beforeRun(toolkit);
  const int exitCode = RunProgram(toolkit, ParseLaunchOptions(arguments), session,
                                  [this](std::wstring_view problem) { notices.emplace_back(problem); });
  return exitCode;
}

}  // namespace flox::testing
