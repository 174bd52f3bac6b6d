// The agreement as a user meets it: its size on different desktops, its keys, and what
// DECLINE leaves behind.
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include "app/AgreementText.h"
#include "app/DialogTemplates.h"
#include "qt/GuiFixture.h"
#include "qt/QtText.h"

namespace flox::testing {
namespace {

using gui::AgreementWindow;

class DesktopAgreement : public GuiTest {};

// One desktop and the outer size the agreement must have on it.
struct DesktopCase {
  platform::Size workArea;
  platform::Size screen;
  QSize dialog;
};

TEST_F(DesktopAgreement, TheDialogIsAtMost800By700AndNeverLargerThanTheWorkArea) {
  // The limits act separately on each side: 1024x600 cuts only the height, to 800x600, while
  // 640x480 cuts both.
  const DesktopCase cases[] = {
      {{1024, 600}, {1024, 640}, {800, 600}},
      {{1920, 1080}, {1920, 1080}, {800, 700}},
      {{640, 480}, {640, 480}, {640, 480}},
  };
  for (const DesktopCase& desktop : cases) {
    SCOPED_TRACE(std::to_string(desktop.workArea.width) + "x" + std::to_string(desktop.workArea.height));
    // The handler refers to the loop's current case, so it is set anew for each one and used up by
    // the Run of the same pass.
    user.onAgreement = [&](AgreementWindow& window) {
      // The whole window, frame included, centred on the screen.
      const QPoint centred(desktop.screen.width / 2 - desktop.dialog.width() / 2,
                           desktop.screen.height / 2 - desktop.dialog.height() / 2);
      // Centring goes by the screen, not the work area. In the first case x is 512 - 400 = 112 and
      // y is 320 - 300 = 20; the work area's height would give y = 0.
      EXPECT_EQ(window.frameGeometry(), QRect(centred, desktop.dialog));
      Press(window.Control(IDC_ACCEPT));
    };
    Run({}, {desktop.workArea, desktop.screen});
  }
  // The size checks live in the handler, so this count shows that the agreement came up for each
  // desktop.
  EXPECT_EQ(user.agreementsShown, 3);
}

TEST_F(DesktopAgreement, ControlsFollowEveryResize) {
  user.onAgreement = [](AgreementWindow& window) {
    // At 700x500 the text ends at 430 and the buttons start 10 below it. They span 280 to 420,
    // which centres the pair on 350, and 30 pixels stay free underneath.
    window.resize(700, 500);
    EXPECT_EQ(window.Control(IDC_HEADING)->geometry(), QRect(0, 0, 700, 30));
    EXPECT_EQ(window.Control(IDC_AGREEMENT_TEXT)->geometry(), QRect(0, 30, 700, 400));
    EXPECT_EQ(window.Control(IDC_ACCEPT)->geometry(), QRect(280, 440, 60, 30));
    EXPECT_EQ(window.Control(IDC_DECLINE)->geometry(), QRect(360, 440, 60, 30));
    Press(window.Control(IDC_ACCEPT));
  };
  Run();
}

TEST_F(DesktopAgreement, ShowsTheHeadingInItsHeavyFontAndTheTextReadOnlyWithItsParagraphsSetApart) {
  user.onAgreement = [](AgreementWindow& window) {
    EXPECT_EQ(window.windowTitle(), "License Agreement");
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    auto* heading = qobject_cast<QLabel*>(window.Control(IDC_HEADING));
    // A failed ASSERT leaves only this handler, not the test, and the ACCEPT press at its end is
    // then skipped.
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), "End User License Agreement");
    EXPECT_GE(heading->font().weight(), QFont::Bold);
    // The heading's control is 30 pixels high, so a taller font would be cut.
    EXPECT_LE(QFontMetrics(heading->font()).height(), 30);
    auto* text = qobject_cast<QPlainTextEdit*>(window.Control(IDC_AGREEMENT_TEXT));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_LE(QFontMetrics(text->font()).height(), 15);
    // The paragraphs, set apart by an empty line.
    QString expected = gui::ToQString(AgreementText());
    // Each line break of the agreement text becomes two, which shows as one empty line. The 14
    // pairs counted below are therefore 14 paragraph breaks.
    expected.replace("\r\n", "\n\n");
    EXPECT_EQ(text->toPlainText(), expected);
    EXPECT_EQ(text->toPlainText().count("\n\n"), 14);
    EXPECT_TRUE(qobject_cast<QPushButton*>(window.Control(IDC_ACCEPT))->isDefault());
    Press(window.Control(IDC_ACCEPT));
  };
  Run();
}

TEST_F(DesktopAgreement, EscapeAcceptsAndAltF4OrACloseRequestDoNothing) {
  user.onAgreement = [](AgreementWindow& window) {
    // A key sent by the test does not pass through the window system, so the close request that
    // normally follows Alt+F4 is made separately below.
    QTest::keyClick(&window, Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(window.isVisible());
    window.close();  // what the window system asks on Alt+F4
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.CloseRequested());
    // The key goes to the text control rather than the window, so it must work from there too.
    QTest::keyClick(window.Control(IDC_AGREEMENT_TEXT), Qt::Key_Escape);
    EXPECT_TRUE(window.CloseRequested());
  };
  Run();
  // Escape must count as ACCEPT: after DECLINE no main window is shown.
  EXPECT_EQ(user.mainWindowsShown, 1);
}

TEST_F(DesktopAgreement, DeclineEndsWithExitCode1AndLeavesTheDrivesUntouched) {
  user.onAgreement = [](AgreementWindow& window) { Press(window.Control(IDC_DECLINE)); };
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(user.mainWindowsShown, 0);
  for (int drive : {0, 1, 3, 5, 6}) {
    SCOPED_TRACE("drive " + std::to_string(drive));
    const platform::sim::SimSataDrive* device = Machine().Drive(drive);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->firmwareRevision(), "N1550X07");
    // The trace holds the commands the drive received, so it shows even a write that left the
    // firmware revision unchanged.
    for (const auto& entry : device->trace()) {
      // Nothing but questions: no DOWNLOAD MICROCODE, WRITE LOG EXT or STANDBY IMMEDIATE.
      EXPECT_NE(entry.registers.command, 0x92);
      EXPECT_NE(entry.registers.command, 0x3F);
      EXPECT_NE(entry.registers.command, 0xE0);
    }
  }
}

}  // namespace
}  // namespace flox::testing
