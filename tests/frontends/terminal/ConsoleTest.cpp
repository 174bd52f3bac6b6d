// The terminal's input and output: answers, echoes and the list redrawn in place.
#include "terminal/Console.h"

#include <gtest/gtest.h>

#include <sstream>

#include "terminal/TerminalCommands.h"

namespace flox::terminal {
namespace {

// Console is driven through string streams, so each byte it writes can be compared, first as a
// 20-column terminal and then with default traits, where output is not a terminal. A redraw
// depends on what Console remembers of its last block, so the order of the writes in a test
// matters. The rest checks the stateless helpers: visible width, terminal width, wrapping and the
// parsing of a typed line into a command.
ConsoleTraits Terminal() {
  ConsoleTraits traits;
  traits.outputIsTerminal = true;
  traits.inputIsTerminal = true;
  traits.width = 20;
  return traits;
}

TEST(Console, OnATerminalABlockReplacesThePreviousOneWhileNothingCameBetween) {
  std::istringstream in;
  std::ostringstream out;
  Console console(in, out, Terminal());
  console.WriteBlock({"first", "second"}, true);
  console.WriteBlock({"third"}, true);
  // The first block took two rows, so the cursor goes up two lines and clears to the end of the
  // screen before the third text is written.
  EXPECT_EQ(out.str(), "first\nsecond\n\x1b[2F\x1b[Jthird\n");

  // A message between two blocks ends the replacing: going back up now would erase it, so the next
  // block is simply added below.
  console.WriteLine(L"a message");
  console.WriteBlock({"fourth"}, true);
  EXPECT_TRUE(out.str().ends_with("a message\nfourth\n"));
}

TEST(Console, ALineWiderThanTheTerminalCountsEveryScreenRowItTakes) {
  std::istringstream in;
  std::ostringstream out;
  Console console(in, out, Terminal());
  // 45 characters need three rows of 20. The second line is 35 bytes, but its colour sequences
  // take no room, so its 20 visible characters fill just one row.
  console.WriteBlock({std::string(45, 'x'), "\x1b[48;5;196m" + std::string(20, 'y') + "\x1b[0m"}, true);
  console.WriteBlock({"z"}, true);
  EXPECT_NE(out.str().find("\x1b[4F"), std::string::npos);  // 3 rows + 1 row
}

TEST(Console, OutsideATerminalBlocksFollowEachOtherAndAnswersAreEchoed) {
  // The first answer ends in a carriage return and a newline, and neither may reach the caller or
  // the echo.
  std::istringstream in("accept\r\nstart\n");
  std::ostringstream out;
  Console console(in, out, ConsoleTraits {});
  console.WriteBlock({"list"}, true);
  console.WriteBlock({"list"}, true);
  EXPECT_EQ(console.ReadLine(L"> "), L"accept");
  EXPECT_EQ(console.ReadLine(L"> "), L"start");
  // End of input gives no value, unlike an empty answer, and the prompt line is still finished
  // with a newline.
  EXPECT_EQ(console.ReadLine(L"> "), std::nullopt);
  EXPECT_EQ(out.str(), "list\nlist\n> accept\n> start\n> \n");
}

TEST(Console, ColourSequencesTakeNoRoomOnScreen) {
  EXPECT_EQ(VisibleWidth("\x1b[38;5;231;48;5;21m Healthy \x1b[0m"), 9u);
  EXPECT_EQ(VisibleWidth("caf\xc3\xa9"), 4u);
}

TEST(Console, TheWidthIsTheWindowsElseColumnsElseEighty) {
  EXPECT_EQ(TerminalWidth(132, "100"), 132);
  EXPECT_EQ(TerminalWidth(0, "100"), 100);
  EXPECT_EQ(TerminalWidth(0, nullptr), 80);
  for (const char* unusable : {"", "0", "wide", "12x", "999999"}) {
    EXPECT_EQ(TerminalWidth(0, unusable), 80) << unusable;
  }
}

TEST(Console, ParagraphsAreWrappedAtSpaces) {
  // "one two" takes 7 of the 9 columns; "three four" would need 10, so it is split.
  EXPECT_EQ(WrapText(L"one two three four", 9), (std::vector<std::wstring> {L"one two", L"three", L"four"}));
  // A word longer than the width stays whole on its own line instead of being broken.
  EXPECT_EQ(WrapText(L"unbreakable-word x", 5), (std::vector<std::wstring> {L"unbreakable-word", L"x"}));
  EXPECT_EQ(WrapText(L"", 5), (std::vector<std::wstring> {L""}));
}

struct CommandCase {
  const wchar_t* line;
  CommandKind kind;
  int row;
  const wchar_t* word;
};

class Commands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(Commands, AreReadWhateverTheLetterCaseAndBlanks) {
  const Command command = ParseCommand(GetParam().line);
  EXPECT_EQ(command.kind, GetParam().kind) << GetParam().line;
  EXPECT_EQ(command.row, GetParam().row);
  EXPECT_EQ(command.word, GetParam().word);
}

// The word is filled only for a button, in lower case. A line that fits no command, such as a tick
// without a number or a number too large for a row, becomes a button word as a whole.
INSTANTIATE_TEST_SUITE_P(Lines, Commands,
                         ::testing::Values(CommandCase {L"", CommandKind::Empty, 0, L""},
                                           CommandCase {L"  3 ", CommandKind::Toggle, 3, L""},
                                           CommandCase {L"Tick 2", CommandKind::Tick, 2, L""},
                                           CommandCase {L"untick   12", CommandKind::Untick, 12, L""},
                                           CommandCase {L"START", CommandKind::Button, 0, L"start"},
                                           CommandCase {L"about", CommandKind::About, 0, L""},
                                           CommandCase {L"List", CommandKind::List, 0, L""},
                                           CommandCase {L"?", CommandKind::Help, 0, L""},
                                           CommandCase {L"Show 2", CommandKind::Show, 2, L""},
                                           CommandCase {L"tick x", CommandKind::Button, 0, L"tick x"},
                                           CommandCase {L"99999999", CommandKind::Button, 0, L"99999999"}),
                         [](const auto& info) { return "Line" + std::to_string(info.index); });

}  // namespace
}  // namespace flox::terminal
