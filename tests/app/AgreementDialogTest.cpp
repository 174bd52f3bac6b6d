// The agreement dialog: its text, size and layout, and what ACCEPT, DECLINE and the keys do.
#include "app/AgreementDialog.h"

#include <gtest/gtest.h>

#include "app/AgreementText.h"
#include "app/DialogTemplates.h"
#include "app/FakeToolkit.h"

namespace flox {
namespace {

using platform::Rect;
using platform::Size;

// Counts separators, so the count starts at one: 14 CR LF pairs make 15 paragraphs. Each search
// resumes two characters on, behind the pair just found.
TEST(AgreementText, HasFifteenParagraphsOfAboutFiveThousandCharactersSeparatedByCrLf) {
  const std::wstring_view text = AgreementText();
  EXPECT_GT(text.size(), 5000u);
  EXPECT_LT(text.size(), 5200u);
  std::size_t paragraphs = 1;
  for (std::size_t at = text.find(L"\r\n"); at != std::wstring_view::npos; at = text.find(L"\r\n", at + 2)) {
    ++paragraphs;
    EXPECT_NE(text[at + 2], L'\r') << "an empty paragraph at " << at;
  }
  EXPECT_EQ(paragraphs, 15u);
  EXPECT_EQ(text.find(L'\n'), text.find(L"\r\n") + 1);  // no bare line feeds
}

struct SizeCase {
  Size workArea;
  Size expected;
};

class AgreementSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(AgreementSize, IsAtMost800By700WithinTheWorkAreaAndCentred) {
  const SizeCase& size = GetParam();
  // The work area is passed for both arguments, so size and centre come from the same rectangle.
  // For 1920x1080 the window is 800x700 at left 960 - 400 = 560 and top 540 - 350 = 190.
  const Rect bounds = AgreementWindowBounds(size.workArea, size.workArea);
  EXPECT_EQ(bounds.Width(), size.expected.width);
  EXPECT_EQ(bounds.Height(), size.expected.height);
  EXPECT_EQ(bounds.left, size.workArea.width / 2 - size.expected.width / 2);
  EXPECT_EQ(bounds.top, size.workArea.height / 2 - size.expected.height / 2);
}

// The three cases limit the height only, neither side, and both sides.
INSTANTIATE_TEST_SUITE_P(WorkAreas, AgreementSize,
                         ::testing::Values(SizeCase {{1024, 600}, {800, 600}}, SizeCase {{1920, 1080}, {800, 700}},
                                           SizeCase {{640, 480}, {640, 480}}),
                         [](const auto& info) {
                           return "WorkArea" + std::to_string(info.param.workArea.width) + "x" +
                                  std::to_string(info.param.workArea.height);
                         });

// The buttons are 60 wide with a gap of 20, so the pair starts at (784 - 140) / 2 = 322. The text
// is 661 - 100 = 561 high and ends at 591, 10 above the buttons.
TEST(AgreementDialog, LaysOutHeadingTextAndButtonsForTheClientArea) {
  const AgreementLayout layout = LayoutAgreement(784, 661);
  EXPECT_EQ(layout.heading, (Rect {0, 0, 784, 30}));
  EXPECT_EQ(layout.text, (Rect {0, 30, 784, 30 + 561}));
  EXPECT_EQ(layout.accept, (Rect {322, 601, 382, 631}));
  EXPECT_EQ(layout.decline, (Rect {402, 601, 462, 631}));
}

class AgreementAnswers : public ::testing::Test {
 protected:
  void Show(std::optional<int> answer) {
    toolkit.agreementAnswer = answer;
    license.DoModal();
  }
  // Declared before the dialog, which is constructed with it and so has to be destroyed first.
  testing::FakeToolkit toolkit;
  CDiagLicense license {toolkit};
};

TEST_F(AgreementAnswers, InitialisationPutsTheTextsFontsAndSizeInPlace) {
  toolkit.workArea = {1024, 600};
  toolkit.screen = {1024, 768};
  Show(std::nullopt);
  const testing::FakeWindow& window = toolkit.agreementWindow;
  EXPECT_EQ(window.texts.at(IDC_HEADING), L"End User License Agreement");
  EXPECT_EQ(window.texts.at(IDC_AGREEMENT_TEXT), AgreementText());
  EXPECT_EQ(window.fonts.at(IDC_HEADING), (platform::FontSpec {30, 1000}));
  EXPECT_EQ(window.fonts.at(IDC_AGREEMENT_TEXT), (platform::FontSpec {15, 0}));
  // The work area limits the height to 600, but the centre is that of the screen: top is 768 / 2 -
  // 600 / 2 = 84, where the work area would give 0.
  EXPECT_EQ(window.bounds, (Rect {112, 84, 912, 684}));
}

TEST_F(AgreementAnswers, AcceptAndEscCloseTheDialogAndDeclineQuitsTheApplication) {
  Show(IDC_ACCEPT);
  EXPECT_TRUE(toolkit.agreementWindow.closeRequested);
  EXPECT_FALSE(toolkit.quitRequested);

  // Cleared so that the request left by ACCEPT cannot pass for one made by Esc.
  toolkit.agreementWindow.closeRequested = false;
  Show(platform::kIdCancel);
  EXPECT_TRUE(toolkit.agreementWindow.closeRequested);
  EXPECT_FALSE(toolkit.quitRequested);

  toolkit.agreementWindow.closeRequested = false;
  // DECLINE comes last because quitRequested is not reset between the answers, and the two before
  // it expect it to be false.
  Show(IDC_DECLINE);
  EXPECT_TRUE(toolkit.quitRequested);
  EXPECT_FALSE(toolkit.agreementWindow.closeRequested);
}

TEST_F(AgreementAnswers, AltF4IsSwallowedButEscIsNot) {
  // The second value tells whether Alt is held; a result of true means the key goes no further.
  EXPECT_TRUE(license.PreTranslateKey({platform::Key::F4, true}));
  EXPECT_FALSE(license.PreTranslateKey({platform::Key::F4, false}));
  EXPECT_FALSE(license.PreTranslateKey({platform::Key::Escape, false}));
}

TEST_F(AgreementAnswers, ASizeChangeMovesEveryControlAndRepaints) {
  Show(std::nullopt);
  license.OnInitDialog(toolkit.agreementWindow);
  license.OnSize(400, 300);
  EXPECT_EQ(toolkit.agreementWindow.placed.at(IDC_DECLINE), LayoutAgreement(400, 300).decline);
  // Entries are kept by control id, so this counts the controls placed, not the moves: heading,
  // text and two buttons.
  EXPECT_EQ(toolkit.agreementWindow.placed.size(), 4u);
  EXPECT_EQ(toolkit.agreementWindow.invalidations, 1);
}

}  // namespace
}  // namespace flox
