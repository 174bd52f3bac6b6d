// The main window on the demo machine as a user meets it: ticks, clicks, a run, and what the
// rows show afterwards.
#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <iterator>
#include <map>

#include "app/DialogTemplates.h"
#include "app/DriveList.h"
#include "qt/GuiFixture.h"
#include "qt/QtText.h"

namespace flox::testing {
namespace {

using gui::DriveListView;
using gui::MainWindowWidget;

// The demo machine's listed drives that the model table accepts, and the one it does not.
constexpr int kReadyDrives[] = {0, 1, 3, 5, 6};
constexpr int kNotSupportDrive = 7;
constexpr int kFailingDrive = 5;  // refuses the fifth download segment
constexpr int kWornDrive = 6;     // SMART says it is worn out
constexpr int kRaidVolume = 9;    // its two RAID members are rows of their own, reached through CSMI

const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kWhite(255, 255, 255);
const QColor kGreyText(166, 166, 166);
const QColor kGreyBackground(220, 230, 242);

std::wstring Cell(const DriveListView& list, int row, int column) { return list.GetItemText(row, column); }

class DesktopMainWindow : public GuiTest {};

TEST_F(DesktopMainWindow, AfterAcceptEverySupportedDriveIsTickedAndTheOtherIsGreyAndUnticked) {
  user.onMainWindow = [](MainWindowWidget& window) {
    DriveListView& list = window.List();
    EXPECT_EQ(window.windowTitle(), "Varnex SATA Field Update Tool for Norda V1.0.4");
    for (int drive : kReadyDrives) {
      const int row = RowOfDrive(list, drive);
      // A negative row means the drive is not listed, and the cell checks below need a real row.
      ASSERT_GE(row, 0) << "drive " << drive;
      EXPECT_EQ(Cell(list, row, kColumnUpdate), kStatusReady);
      EXPECT_TRUE(list.GetCheck(row)) << "drive " << drive;
    }
    const int other = RowOfDrive(list, kNotSupportDrive);
    ASSERT_GE(other, 0);
    EXPECT_EQ(Cell(list, other, kColumnUpdate), kStatusNotSupport);
    EXPECT_FALSE(list.GetCheck(other));
    EXPECT_EQ(CellBackground(list, other, kColumnSerial), kGreyBackground);
    EXPECT_TRUE(CellHasColour(list, other, kColumnSerial, kGreyText));
    // A row that cannot be updated gets no bar at all, not an empty one.
    EXPECT_EQ(list.ProgressBarWidget(other), nullptr);
  };
  EXPECT_EQ(Run(), 1);  // closed before any run
  EXPECT_EQ(user.agreementsShown, 1);
  EXPECT_EQ(user.mainWindowsShown, 1);
}

TEST_F(DesktopMainWindow, AClickUnticksATickedRowTicksItAgainAndNeverTicksANotSupportRow) {
  user.onMainWindow = [](MainWindowWidget& window) {
    DriveListView& list = window.List();
    const int ready = RowOfDrive(list, 0);
    const int other = RowOfDrive(list, kNotSupportDrive);
    // The supported row starts out ticked, so the first click clears it and the second sets it
    // again.
    ClickRow(list, ready);
    EXPECT_FALSE(list.GetCheck(ready));
    ClickRow(list, ready);
    EXPECT_TRUE(list.GetCheck(ready));
    ClickRow(list, other);
    EXPECT_FALSE(list.GetCheck(other));
  };
  Run();
}

// Runs the whole update from the START button. The handler checks the rows once the press returns,
// when the run is over and its summary answered; the exit code, the summary text and the simulated
// drives are checked after Run.
TEST_F(DesktopMainWindow, StartUpdatesEveryTickedDriveAndTheRowsShowTheOutcomeInTheirColours) {
  std::map<int, std::wstring> ppidBefore;
  user.onMainWindow = [&](MainWindowWidget& window) {
    DriveListView& list = window.List();
    // The PPIDs are kept now because a successful update changes them in the list.
    for (int drive : kReadyDrives) ppidBefore[drive] = Cell(list, RowOfDrive(list, drive), kColumnPpid);
    Press(window.Control(IDC_START));

    for (int drive : kReadyDrives) {
      SCOPED_TRACE("drive " + std::to_string(drive));
      const int row = RowOfDrive(list, drive);
      const gui::ListProgressBar* bar = list.ProgressBarWidget(row);
      ASSERT_NE(bar, nullptr);
      // The bar is a widget of its own laid over the progress cell, so its place must match the
      // cell's rectangle.
      EXPECT_EQ(bar->geometry(), list.visualRect(list.model()->index(row, kColumnProgress)));
      if (drive == kFailingDrive) {
        EXPECT_EQ(Cell(list, row, kColumnUpdate), kStatusFail);
        EXPECT_EQ(Cell(list, row, kColumnFw), L"N1550X07");
        // A failed drive gets no health verdict, so the cell stays empty.
        EXPECT_EQ(Cell(list, row, kColumnHealth), L"");
        EXPECT_EQ(CellBackground(list, row, kColumnUpdate), kRed);
        // Four segments of 128 went through, so the bar stops at 512 and does not run on to the
        // end.
        EXPECT_EQ(bar->value(), 4 * 128);  // the start of the refused fifth segment
        continue;
      }
      EXPECT_EQ(Cell(list, row, kColumnUpdate), kStatusSuccess);
      EXPECT_EQ(Cell(list, row, kColumnFw), L"N1550X08");
      std::wstring ppid = ppidBefore[drive];
      // Only the revision inside the PPID changes, from A00 to A02. If A00 were absent, find would
      // give npos and replace would throw.
      ppid.replace(ppid.find(L"A00"), 3, L"A02");
      EXPECT_EQ(Cell(list, row, kColumnPpid), ppid);
      EXPECT_EQ(CellBackground(list, row, kColumnUpdate), kGreen);
      // Wear does not stop an update: this drive succeeds like the others and differs only in its
      // verdict and the colour behind it.
      const bool worn = drive == kWornDrive;
      EXPECT_EQ(Cell(list, row, kColumnHealth), worn ? L"Need to Replace" : L"Healthy Drive");
      EXPECT_EQ(CellBackground(list, row, kColumnHealth), worn ? kRed : kBlue);
      EXPECT_TRUE(CellHasColour(list, row, kColumnHealth, kWhite));
      EXPECT_EQ(bar->value(), bar->maximum());
      // With an empty range the value would equal the maximum even if nothing had been done.
      EXPECT_GT(bar->maximum(), 0);
    }
    int raidMembers = 0;
    for (int row = 0; row < list.GetItemCount(); ++row) {
      // Both members carry the volume's number, so the rows are counted by that cell; a lookup by
      // drive number would give just one row.
      if (Cell(list, row, kColumnNo) != std::to_wstring(kRaidVolume)) continue;
      ++raidMembers;
      EXPECT_EQ(Cell(list, row, kColumnUpdate), kStatusSuccess) << "row " << row;
      EXPECT_EQ(Cell(list, row, kColumnFw), L"N1550X08") << "row " << row;
    }
    EXPECT_EQ(raidMembers, 2);
    EXPECT_TRUE(window.Control(IDC_START)->isEnabled());
    EXPECT_TRUE(window.Control(IDC_CLOSE)->isEnabled());
  };
  // One failed drive is enough for 3000, although the other updates succeeded.
  EXPECT_EQ(Run(), 3000);
  ASSERT_EQ(user.messages.size(), 1u);
  // Four of the five supported drives and the two RAID members make 6; the drive that refuses a
  // segment is the 1.
  EXPECT_EQ(user.messages[0], "Done firmware update : Success(6), Fail(1).");
  EXPECT_EQ(Machine().Drive(0)->firmwareRevision(), "N1550X08");
  EXPECT_EQ(Machine().Drive(kFailingDrive)->firmwareRevision(), "N1550X07");
  // The list is only what the window says; here the members behind the RAID port are asked
  // themselves.
  for (const auto& member : Machine().FindPort(2)->members()) {
    EXPECT_EQ(member.drive->firmwareRevision(), "N1550X08");
  }
}

TEST_F(DesktopMainWindow, DuringARunTheButtonsAreDisabledAndClicksChangeNoTick) {
  // This handler only starts the run. The checks are in the message box handler, which is called
  // while this press is still in progress.
  user.onMainWindow = [](MainWindowWidget& window) { Press(window.Control(IDC_START)); };
  user.onMessageBox = [&](QMessageBox& box) {
    // The summary comes while the run is still on.
    auto& window = dynamic_cast<MainWindowWidget&>(*box.parentWidget());
    DriveListView& list = window.List();
    // START and CLOSE are locked until the summary is answered, while Rescan stays enabled.
    EXPECT_FALSE(window.Control(IDC_START)->isEnabled());
    EXPECT_FALSE(window.Control(IDC_CLOSE)->isEnabled());
    EXPECT_TRUE(window.Control(IDC_RESCAN)->isEnabled());
    const int row = RowOfDrive(list, 0);
    // The row is ticked, since drive 0 is being updated; outside a run this click would clear it.
    ClickRow(list, row);
    EXPECT_TRUE(list.GetCheck(row));
    // The box must be answered, or the run behind it could not end.
    Press(box.button(QMessageBox::Cancel));
  };
  Run();
}

TEST_F(DesktopMainWindow, EnterAndEscapeDoNothingInTheMainWindow) {
  user.onMainWindow = [](MainWindowWidget& window) {
    QWidget* start = window.Control(IDC_START);
    // With the focus on START, Return goes to the very button that could begin a run.
    start->setFocus();
    QTest::keyClick(start, Qt::Key_Return);
    QTest::keyClick(start, Qt::Key_Escape);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    // A started run would have changed this status, and would also have left a summary among the
    // messages checked after Run.
    EXPECT_EQ(Cell(window.List(), RowOfDrive(window.List(), 0), kColumnUpdate), kStatusReady);
  };
  Run();
  EXPECT_TRUE(user.messages.empty());
}

TEST_F(DesktopMainWindow, TheCloseBoxClosesTheWindow) {
  user.onMainWindow = [](MainWindowWidget& window) {
    window.close();  // as the window system asks
    // Unlike the agreement, the main window honours a close request from the window system. With
    // no run made, the exit code is 1.
    EXPECT_TRUE(window.CloseRequested());
  };
  EXPECT_EQ(Run(), 1);
}

TEST_F(DesktopMainWindow, OnlySelectFileBoxAndStbiAreHidden) {
  user.onMainWindow = [](MainWindowWidget& window) {
    // The hidden controls still exist and can be looked up by their ids; they are just not shown.
    for (int id : {IDC_SELECT, IDC_SELECTED_FILE, IDC_STBI}) {
      EXPECT_FALSE(window.Control(id)->isVisible()) << id;
    }
    for (int id : {IDC_DRIVE_LIST, IDC_START, IDC_CLOSE, IDC_RESCAN}) {
      EXPECT_TRUE(window.Control(id)->isVisible()) << id;
    }
    EXPECT_EQ(qobject_cast<QPushButton*>(window.Control(IDC_RESCAN))->text(), "Rescan");
    EXPECT_FALSE(window.NoticeLabel().isVisible());
  };
  Run();
}

TEST_F(DesktopMainWindow, TheAboutItemOfTheWindowMenuShowsTheVersionWithTheIcon) {
  user.onMainWindow = [](MainWindowWidget& window) {
    const QList<QAction*> actions = window.WindowMenu().actions();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0]->text(), "&About FLOX_Windows...");
    // The box opens from within this trigger, so the handler that checks and closes it has to be
    // set before Run.
    actions[0]->trigger();
  };
  user.onMessageBox = [](QMessageBox& box) {
    EXPECT_FALSE(box.iconPixmap().isNull());
    EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
    Press(box.button(QMessageBox::Ok));
  };
  Run();
  ASSERT_EQ(user.messages.size(), 1u);
  EXPECT_EQ(user.messages[0], "FLOX_Windows, Version 1.0");
}

// The columns whose texts the first widths cut, and which widen with the window.
constexpr int kWideningColumns[] = {kColumnUpdate, kColumnVolume, kColumnName, kColumnPpid, kColumnHealth};

TEST_F(DesktopMainWindow, ACutTextIsWholeInItsCellsTipAndTheWindowOpensAtItsTemplateSize) {
  user.onMainWindow = [](MainWindowWidget& window) {
    DriveListView& list = window.List();
    // The window opens at its smallest size, so a user can only make it larger.
    EXPECT_EQ(window.size(), window.minimumSize());
    for (const auto& column : DriveListColumns()) {
      // The column number is the element's distance from the start of the table. This needs the
      // loop variable to be a reference; a copy would have an unrelated address.
      EXPECT_EQ(list.columnWidth(static_cast<int>(&column - DriveListColumns().data())), column.width);
    }
    Press(window.Control(IDC_START));  // fills the Health Check column
    int cut = 0;
    for (int row = 0; row < list.GetItemCount(); ++row) {
      for (const int column : kWideningColumns) {
        const QString tip = window.CellTip(row, column);
        const QString text = gui::ToQString(Cell(list, row, column));
        if (list.IsTextCut(row, column)) {
          ++cut;
          // A tip may hold more than the cell's text, but a cut text must come first and in full.
          EXPECT_TRUE(tip.startsWith(text)) << row << "," << column << ": " << tip.toStdString();
        } else {
          // An empty text is contained in every string, so empty cells are left out of this check.
          EXPECT_TRUE(text.isEmpty() || !tip.contains(text)) << row << "," << column;
        }
      }
      // A number that fits has no text of its own in the tip.
      EXPECT_FALSE(list.IsTextCut(row, kColumnNo));
    }
    // Without a single cut text the branch for cut cells would never have been tested.
    EXPECT_GT(cut, 0) << "the first widths cut some status, volume, model name, PPID or verdict";
  };
  Run();
}

// Makes the window larger and checks that the whole gain in width goes to the columns with long
// texts, then that the old size brings a first width back.
TEST_F(DesktopMainWindow, AWindowMadeLargerWidensTheColumnsOfLongTextsUntilNoneIsCut) {
  user.onMainWindow = [](MainWindowWidget& window) {
    DriveListView& list = window.List();
    // The run comes first so that the Health Check texts are there to be fitted as well.
    Press(window.Control(IDC_START));
    const QSize first = window.size();
    const QRect listBefore = list.geometry();
    const QRect startBefore = window.Control(IDC_START)->geometry();
    constexpr int kWider = 600;
    constexpr int kTaller = 120;
    window.resize(first + QSize(kWider, kTaller));
    // Layout work can be waiting in the event queue, so it is carried out before the measuring.
    QCoreApplication::processEvents();

    // The list keeps its top left corner and grows by the full 600 by 120, while START moves by
    // the same amount and so keeps its distance from the bottom right corner.
    EXPECT_EQ(list.geometry(), listBefore.adjusted(0, 0, kWider, kTaller));
    EXPECT_EQ(window.Control(IDC_START)->geometry(), startBefore.translated(kWider, kTaller));
    int gained = 0;
    for (int column = 0; column < list.columnCount(); ++column) {
      const int firstWidth = DriveListColumns()[static_cast<std::size_t>(column)].width;
      const bool widens =
          std::find(std::begin(kWideningColumns), std::end(kWideningColumns), column) != std::end(kWideningColumns);
      if (widens) {
        EXPECT_GT(list.columnWidth(column), firstWidth) << column;
      } else {
        EXPECT_EQ(list.columnWidth(column), firstWidth) << column;
      }
      gained += list.columnWidth(column) - firstWidth;
    }
    // The gains add up to exactly the 600 pixels added: no space is left over and the columns do
    // not outgrow the list.
    EXPECT_EQ(gained, kWider);
    for (int row = 0; row < list.GetItemCount(); ++row) {
      for (const int column : kWideningColumns) EXPECT_FALSE(list.IsTextCut(row, column)) << row << "," << column;
    }

    window.resize(first);  // and back: the first widths again
    QCoreApplication::processEvents();
    EXPECT_EQ(list.columnWidth(kColumnName), DriveListColumns()[kColumnName].width);
  };
  Run();
}

TEST_F(DesktopMainWindow, DrivesThatCouldNotBeOpenedAreToldInTheWindow) {
  const std::wstring problem = L"FLOX needs root to open the drives.";
  // The notice is handed to the toolkit before the run, so it is already there when the main
  // window opens.
  beforeRun = [&](gui::QtToolkit& toolkit) { toolkit.AddNotice(problem); };
  user.onMainWindow = [&](MainWindowWidget& window) {
    EXPECT_TRUE(window.NoticeLabel().isVisible());
    EXPECT_EQ(window.NoticeLabel().text(), gui::ToQString(problem));
  };
  Run();
}

}  // namespace
}  // namespace flox::testing
