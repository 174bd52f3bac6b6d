#pragma once
// flox-gui's windows over a copy of the bundled demo machine: the program runs as flox-gui
// runs it, and a scripted user acts in each window once it is up (by default: ACCEPT, Close
// and OK). The process-wide values start as a fresh process has them.
#include <gtest/gtest.h>

#include <QtWidgets/QMessageBox>

#include <functional>
#include <string>
#include <vector>

#include "app/MachineSession.h"
#include "machines/Machines.h"
#include "platform/sim/SimMachine.h"
#include "platform/sim/SimulatedMachine.h"
#include "qt/AgreementWindow.h"
#include "qt/DriveListView.h"
#include "qt/MainWindowWidget.h"
#include "qt/QtToolkit.h"
#include "qt/WindowObserver.h"
#include "support/TestLogFile.h"

namespace flox::testing {

class ScriptedUser final : public gui::IWindowObserver {
 public:
  std::function<void(gui::AgreementWindow&)> onAgreement;
  std::function<void(gui::MainWindowWidget&)> onMainWindow;
  std::function<void(QMessageBox&)> onMessageBox;

  std::vector<QString> messages;  // the texts of every message box, in order
  int agreementsShown = 0;
  int mainWindowsShown = 0;

  void AgreementShown(gui::AgreementWindow& window) override;
  void MainWindowShown(gui::MainWindowWidget& window) override;
  void MessageBoxShown(QMessageBox& box) override;
};

// Presses a push button of a window as the mouse does.
void Press(QWidget* button);
// Clicks a row of the drive list in its middle.
void ClickRow(gui::DriveListView& list, int row);
// The row that shows a physical drive number, or -1.
int RowOfDrive(const gui::DriveListView& list, int driveNumber);
// The colour of the list's pixel a few pixels into a cell from its left edge, where
// right-aligned text leaves the background.
QColor CellBackground(gui::DriveListView& list, int row, int column);
// Whether some pixel of a cell is within a small distance of the colour.
bool CellHasColour(gui::DriveListView& list, int row, int column, const QColor& colour);

class GuiTest : public ::testing::Test {
 protected:
  GuiTest();
  ~GuiTest() override;

  // Runs the program with these arguments after --simulate and /log (the demo copy and the
  // test's log file); returns the exit code.
  int Run(const std::vector<std::wstring>& extraArguments = {}, gui::DesktopGeometry desktop = {});

  // The simulated machine of the last Run.
  platform::sim::SimMachine& Machine() {
    return dynamic_cast<platform::sim::SimulatedMachine&>(*session.Machine()).Machine();
  }

  TestLogFile log;
  std::wstring machineFile;
  ScriptedUser user;
  MachineSession session {machines::OpenMachine};
  std::vector<std::wstring> notices;  // what the toolkit would have shown at the end
  std::function<void(gui::QtToolkit&)> beforeRun;
};

}  // namespace flox::testing
