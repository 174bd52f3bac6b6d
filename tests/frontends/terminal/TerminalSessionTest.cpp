// The terminal front end in the same process, as on a colour terminal: the list moves in
// place while a run repaints it.
#include <gtest/gtest.h>

#include <sstream>

#include "app/Application.h"
#include "app/ProcessState.h"
#include "discovery/DiskManager.h"
#include "firmware/SupportModelInfo.h"
#include "support/SimMachineFixture.h"
#include "support/SimulatedServices.h"
#include "support/TestLogFile.h"
#include "terminal/TerminalToolkit.h"

namespace flox::terminal {
namespace {

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A terminal of this width, both ways.
ConsoleTraits Terminal(int width, bool colour) {
  ConsoleTraits traits;
  traits.outputIsTerminal = true;
  traits.inputIsTerminal = true;
  traits.colour = colour;
  traits.width = width;
  return traits;
}

class TerminalSession : public ::testing::Test {
 protected:
  ~TerminalSession() override {
    CVarnexSupportModelInfo::DestroyInstance();
    CDiskManager::DestroyInstance();
    SilentMode() = 0;
    ExitCode() = kExitNoneUpdated;
  }

  // Runs the application on a machine file of tests/frontends/machines with the answers.
  std::string Run(const std::string& machine, const std::string& answers, ConsoleTraits traits) {
    flox::testing::SimulatedServices services(flox::testing::ReadSourceFile("tests/frontends/machines/" + machine));
    std::istringstream in(answers);
    std::ostringstream out;
    Console console(in, out, traits);
    TerminalToolkit toolkit(console);
    CFLOX_WindowsApp application(toolkit);
    application.InitInstance(L"/log=" + log.path().wstring());
    exitCode = application.ExitInstance();
    return out.str();
  }

  flox::testing::TestLogFile log;
  std::int32_t exitCode = -1;
};

TEST_F(TerminalSession, OnAColourTerminalTheListMovesInPlaceDuringARun) {
  const std::string out = Run("some-fail.json", "accept\nstart\nok\nclose\n", Terminal(300, true));
  EXPECT_EQ(exitCode, 3000);
  // The first drive's 38 segments and the second's three each redraw the list.
  EXPECT_GT(Count(out, "F\x1b[J"), 40u);
  EXPECT_NE(out.find("\x1b[48;5;46m Success "), std::string::npos);
  EXPECT_NE(out.find("\x1b[48;5;196m    Fail "), std::string::npos);
  EXPECT_NE(out.find("\x1b[38;5;231;48;5;21m Healthy Drive "), std::string::npos);
  EXPECT_NE(out.find("\x1b[1mEnd User License Agreement\x1b[0m"), std::string::npos);
}

TEST_F(TerminalSession, OnAnEightyColumnTerminalTheMovingListFitsTheScreenAndShowGivesARowWhole) {
  const std::string out = Run("some-fail.json", "accept\nstart\nok\nshow 1\nclose\n", Terminal(80, false));
  EXPECT_EQ(exitCode, 3000);
  EXPECT_GT(Count(out, "F\x1b[J"), 40u);
  // Every line of every drawing of the list is one screen row, so that each redraw goes
  // back exactly over the last one.
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find("\x1b[") != std::string::npos || line.starts_with("1 ") || line.starts_with("2 ")) {
      EXPECT_LE(VisibleWidth(line), 80u) << line;
    }
  }
  EXPECT_NE(out.find("Texts are cut to fit the screen"), std::string::npos);
  EXPECT_NE(out.find("  PPID          KR0PN1234567890ABCDEA02 "), std::string::npos) << out;
}

TEST_F(TerminalSession, WrittenToAFileTheListAppearsOncePerStepWithoutColours) {
  const std::string out = Run("some-fail.json", "accept\nstart\nok\nclose\n", ConsoleTraits {});
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  // At showing, before the summary and never again: nothing changed after it.
  EXPECT_EQ(Count(out, "Health Check"), 2u);
  EXPECT_NE(out.find("[OK/Cancel] ok"), std::string::npos);
}

TEST_F(TerminalSession, TheAgreementsFifteenParagraphsAreSetApartByOneEmptyLine) {
  const std::string out = Run("empty.json", "decline\n", Terminal(100, false));
  const std::size_t heading = out.find("End User License Agreement\n\n");
  const std::size_t question = out.find("Type ACCEPT");
  ASSERT_NE(heading, std::string::npos);
  ASSERT_NE(question, std::string::npos);
  std::string text = out.substr(heading, question - heading);
  text = text.substr(text.find("\n\n") + 2);
  EXPECT_EQ(Count(text, "\n\n"), 15u);  // after each paragraph, the last one too
  EXPECT_EQ(Count(text, "\n\n\n"), 0u);
  EXPECT_TRUE(text.ends_with(".\n\n")) << text.substr(text.size() - 40);
}

TEST_F(TerminalSession, AnEmptyMachineShowsAnEmptyListAndStartAsksForADisk) {
  const std::string out = Run("empty.json", "accept\nstart\n\nclose\n", ConsoleTraits {});
  EXPECT_NE(out.find("(no drive to list)"), std::string::npos);
  EXPECT_NE(out.find("Select one or more disks."), std::string::npos);
  EXPECT_EQ(exitCode, 1);
}

}  // namespace
}  // namespace flox::terminal
