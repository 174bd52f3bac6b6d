// The main window: start-up, the drive list and its tick rule, and the buttons.
#include <gtest/gtest.h>

#include "app/AppFixture.h"
#include "app/DialogTemplates.h"
#include "app/DriveList.h"
#include "app/ProcessState.h"
#include "discovery/DiskManager.h"
#include "log/LogFile.h"

namespace flox {
namespace {

using testing::AppTest;
using testing::DriveText;
using testing::MachineJson;

// List rows and drive numbers differ in these tests. After LoadThreeDrives the absent drive 1
// takes no row, so drive 2 is row 1 and drive 3 is row 2.
class MainWindow : public AppTest {
 protected:
  // Drive 0 supported with volumes C and D, drive 1 absent, drive 2 a 1TB model of 1000
  // decimal gigabytes (no table row), drive 3 an M.2 512GB.
  void LoadThreeDrives() {
    DriveText first {0, "SN0"};
    first.extra = "\"volumes\": [\"C\", \"D\"]";
    DriveText absent {1, "SN1"};
    absent.extra = "\"present\": false";
    // At 512 bytes a sector this is 1,000,204,886,016 bytes, shown as "1000 GB".
    DriveText unknownSize {2, "SN2", "Varnex QX211 SATA 1TB", 1953525168};
    DriveText m2 {3, "SN3", "Varnex QX211 SATA 512GB", 1000215216, 7};
    Load(MachineJson({first, absent, unknownSize, m2}));
  }
};

TEST_F(MainWindow, StartUpTitlesTheWindowFillsTheListAndTicksEverySupportedRow) {
  LoadThreeDrives();
  // Set before StartUp, because the fake agreement is answered and closed within that call.
  toolkit.agreementAnswer = IDC_ACCEPT;
  StartUp();

  EXPECT_EQ(toolkit.window.title, L"Varnex SATA Field Update Tool for Norda V1.0.4");
  EXPECT_EQ(LogFilePath(), log.path().wstring());
  ASSERT_EQ(toolkit.window.systemMenu.size(), 1u);
  EXPECT_EQ(toolkit.window.systemMenu[0], std::make_pair(IDM_ABOUTBOX, std::wstring(L"&About FLOX_Windows...")));
  EXPECT_EQ(toolkit.window.texts.at(IDC_SELECTED_FILE), L"Not selected");
  EXPECT_EQ(List().columns.size(), 11u);
  EXPECT_EQ(toolkit.agreementsShown, 1);

  ASSERT_EQ(List().GetItemCount(), 3);
  // The volume cell is compared with itself, which leaves its exact text open; the check after
  // this one only asks that it names C.
  EXPECT_EQ(List().rows[0].cells,
            (std::vector<std::wstring> {L"", L"0", L"Ready", List().rows[0].cells[3], L"Varnex QX211 SATA 256GB",
                                        L"SN0", L"KR0PN1234567890ABCDEA00 ", L"N1550X07", L"256 GB", L"", L""}));
  EXPECT_NE(Cell(0, kColumnVolume).find(L"C"), std::wstring::npos);
  EXPECT_EQ(Cell(1, kColumnNo), L"2");
  EXPECT_EQ(Cell(1, kColumnUpdate), L"Not support");
  EXPECT_EQ(Cell(1, kColumnCap), L"1000 GB");
  EXPECT_EQ(Cell(2, kColumnUpdate), L"Ready");
  EXPECT_TRUE(List().GetCheck(0));
  EXPECT_FALSE(List().GetCheck(1));
  EXPECT_TRUE(List().GetCheck(2));
  // No drive is written before Start.
  EXPECT_EQ(CommandsSent(0, 0x92), 0);
  // 0x3F is the command that writes the PPID, so start-up may read the PPID but must not change
  // it.
  EXPECT_EQ(CommandsSent(0, 0x3F), 0);
}

TEST_F(MainWindow, AClickUnticksATickedRowTicksItAgainAndNeverTicksANotSupportRow) {
  LoadThreeDrives();
  StartUp();
  window->OnListClick(0);
  EXPECT_FALSE(List().GetCheck(0));
  window->OnListClick(0);
  EXPECT_TRUE(List().GetCheck(0));
  window->OnListClick(1);
  EXPECT_FALSE(List().GetCheck(1));
  // The rows run from 0 to 2, so -1 and 3 lie just outside on either side; both clicks must pass
  // without effect.
  window->OnListClick(-1);
  window->OnListClick(3);  // one past the last row
  EXPECT_EQ(List().GetItemCount(), 3);
}

TEST_F(MainWindow, DecliningEndsTheProgramWithoutShowingTheWindowOrTouchingADrive) {
  Load(MachineJson({DriveText {0, "SN0"}}));
  toolkit.agreementAnswer = IDC_DECLINE;
  // DoModal goes through the toolkit's RunMainWindow, which plays init, the show decision and
  // destruction in turn. mainWindowShown is set only there, and a quit requested during init keeps
  // it false.
  CFLOX_WindowsDlg dialog(toolkit, L"/log=" + log.path().wstring());
  dialog.DoModal();
  EXPECT_TRUE(toolkit.quitRequested);
  EXPECT_FALSE(toolkit.mainWindowShown);
  EXPECT_EQ(ExitCode(), 1);
  EXPECT_EQ(CommandsSent(0, 0x92), 0);
  EXPECT_EQ(CommandsSent(0, 0xE0), 0);
  EXPECT_EQ(CommandsSent(0, 0x3F), 0);
}

TEST_F(MainWindow, APaintedProgressCellGetsItsRowsBarAndAGreyRowGetsNone) {
  LoadThreeDrives();
  StartUp();
  // Painting is what creates the bar: the row gets one the first time its progress cell is drawn.
  window->OnCustomDrawCell(0, kColumnProgress);
  const testing::FakeProgressBar* bar = List().Bar(0);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->id, 0x1000);
  EXPECT_EQ(bar->bounds, List().GetCellRect(0, kColumnProgress));
  EXPECT_GE(bar->repaints, 1);
  // The fake builds a new bar before it frees the old one, so a replaced bar would have another
  // address.
  window->OnCustomDrawCell(0, kColumnProgress);
  EXPECT_EQ(List().Bar(0), bar);  // kept, not replaced

  // Row 1 is the "Not support" row; it is drawn as not selected and must stay without a bar.
  EXPECT_TRUE(window->OnCustomDrawCell(1, kColumnProgress).drawAsNotSelected);
  EXPECT_EQ(List().Bar(1), nullptr);
}

TEST_F(MainWindow, RescanReplacesTheTextsOfARunAndTicksTheSupportedRowsAgain) {
  LoadThreeDrives();
  StartUp();
  window->RunUpdate();
  ASSERT_EQ(Cell(0, kColumnUpdate), L"Success");
  // Without this click the last check would prove nothing, as the row would still be ticked from
  // start-up.
  window->OnListClick(2);  // untick

  // The rescan rebuilds the rows from what the drives now report: status and health of the run are
  // gone, while the new firmware and PPID stay because they are on the drive.
  window->OnCommand(IDC_RESCAN);
  EXPECT_EQ(Cell(0, kColumnUpdate), L"Ready");
  EXPECT_EQ(Cell(0, kColumnHealth), L"");
  EXPECT_EQ(Cell(0, kColumnFw), L"N1550X08");  // what the drive now reports
  EXPECT_EQ(Cell(0, kColumnPpid), testing::UpdatedPpid(0));
  EXPECT_EQ(List().Bar(0), nullptr);
  EXPECT_TRUE(List().GetCheck(2));
}

TEST_F(MainWindow, StbiSendsStandbyToTheTickedDrivesOnly) {
  Load(MachineJson({DriveText {0, "SN0"}, DriveText {1, "SN1"}, DriveText {2, "SN2"}}));
  StartUp();
  // Supported rows start ticked, so one click takes row 1 out and leaves 0 and 2.
  window->OnListClick(1);
  window->OnCommand(IDC_STBI);
  EXPECT_EQ(CommandsSent(0, 0xE0), 1);
  EXPECT_EQ(CommandsSent(1, 0xE0), 0);
  EXPECT_EQ(CommandsSent(2, 0xE0), 1);
  ASSERT_EQ(toolkit.messages.size(), 1u);
  EXPECT_EQ(toolkit.messages[0].text, L"STBI sending success");

  // Row 1 is still unticked from before, so these two clicks leave no row ticked and the button
  // asks for a selection instead.
  window->OnListClick(0);
  window->OnListClick(2);
  window->OnCommand(IDC_STBI);
  EXPECT_EQ(toolkit.messages.back().text, L"Select one or more disks.");
}

TEST_F(MainWindow, StbiReportsAFailureOfTheLastCommandSent) {
  // The refusing drive comes second, so its failure is the last result: SN0 accepts the standby,
  // SN1 aborts it, and the message reports the failure.
  DriveText refusing {1, "SN1"};
  refusing.extra = "\"faults\": {\"abort\": [\"0xE0\"]}";
  Load(MachineJson({DriveText {0, "SN0"}, refusing}));
  StartUp();
  window->OnCommand(IDC_STBI);
  EXPECT_EQ(toolkit.messages.back().text, L"STBI sending fail!");
}

TEST_F(MainWindow, TheHiddenSelectButtonKeepsTheChosenPath) {
  Load("{}");
  StartUp();
  toolkit.chosenFile = L"/tmp/new.bin";
  window->OnCommand(IDC_SELECT);
  ASSERT_EQ(toolkit.fileDialogs.size(), 1u);
  EXPECT_EQ(toolkit.fileDialogs[0].first, L"Select a *.bin File...");
  EXPECT_EQ(toolkit.fileDialogs[0].second, L"FW Files (*.bin)|*.bin|All Files (*.*)|*.*|");
  EXPECT_EQ(window->SelectedFile(), L"/tmp/new.bin");
  EXPECT_EQ(toolkit.window.texts.at(IDC_SELECTED_FILE), L"/tmp/new.bin");

  // An empty optional is how the toolkit reports a cancelled dialog; the path chosen before must
  // survive it.
  toolkit.chosenFile.reset();  // cancelled
  window->OnCommand(IDC_SELECT);
  EXPECT_EQ(window->SelectedFile(), L"/tmp/new.bin");
}

TEST_F(MainWindow, EnterAndEscDoNothingCloseAndAboutDoTheirJob) {
  Load("{}");
  StartUp();
  // True means the key was consumed, so Enter and Escape cannot close the window; other keys
  // return false and go on to normal handling.
  EXPECT_TRUE(window->PreTranslateKey({platform::Key::Enter, false}));
  EXPECT_TRUE(window->PreTranslateKey({platform::Key::Escape, false}));
  EXPECT_FALSE(window->PreTranslateKey({platform::Key::Other, false}));
  EXPECT_FALSE(toolkit.window.closeRequested);

  window->OnSysCommand(IDM_ABOUTBOX);
  ASSERT_EQ(toolkit.abouts.size(), 1u);
  EXPECT_EQ(toolkit.abouts[0], L"FLOX_Windows, Version 1.0");

  // The fake only records the request to close. The exit code is 1 because no update has run.
  window->OnCommand(IDC_CLOSE);
  EXPECT_TRUE(toolkit.window.closeRequested);
  EXPECT_EQ(ExitCode(), 1);
}

TEST_F(MainWindow, DestructionDropsTheBarsTheDiskManagerAndTheModelTable) {
  Load(MachineJson({DriveText {0, "SN0"}}));
  StartUp();
  // Gives row 0 a bar first; otherwise the check for a missing bar would hold even if destruction
  // dropped nothing.
  window->OnCustomDrawCell(0, kColumnProgress);
  window->OnDestroy();
  EXPECT_EQ(List().Bar(0), nullptr);
  EXPECT_EQ(CDiskManager::GetInstance()->GetCount(), 0);  // a new, empty manager
}

TEST_F(MainWindow, ASilentStartUpShowsNothingUpdatesAndClosesTheWindow) {
  Load(MachineJson({DriveText {0, "SN0"}, DriveText {1, "SN1"}}));
  // Silent mode makes StartUp run the whole update, with no agreement and no message box, and then
  // ask the window to close. The log gets one line for each of the two drives.
  SilentMode() = 1;
  StartUp();
  EXPECT_FALSE(window->MayShowWindow());
  EXPECT_EQ(toolkit.agreementsShown, 0);
  EXPECT_TRUE(toolkit.messages.empty());
  EXPECT_TRUE(toolkit.window.closeRequested);
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_EQ(log.Messages().size(), 2u);
}

TEST_F(MainWindow, ASilentStartUpWithoutSupportedDrivesClosesWithExitCodeOne) {
  // The only drive is a size the tool does not support. It is still listed, but with nothing to
  // update the run must end by itself, without a message box that would hold up an unattended
  // start.
  Load(MachineJson({DriveText {0, "SN0", "Varnex QX211 SATA 1TB", 1953525168}}));
  SilentMode() = 1;
  StartUp();
  EXPECT_EQ(Cell(0, kColumnUpdate), L"Not support");
  EXPECT_TRUE(toolkit.window.closeRequested);
  EXPECT_TRUE(toolkit.messages.empty());
  EXPECT_EQ(ExitCode(), 1);
  EXPECT_TRUE(log.Messages().empty());
}

}  // namespace
}  // namespace flox
