#pragma once
// The terminal the front end talks to: lines out, lines in, and one block of lines (the
// drive list) that can be drawn again in place while nothing else has been written since.
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace flox::terminal {

struct ConsoleTraits {
  bool outputIsTerminal = false;  // in-place redraws
  bool inputIsTerminal = false;   // typed answers echo themselves
  bool colour = false;            // ANSI colours
  bool trueColour = false;        // 24-bit colours rather than the 256-colour palette
  int width = 80;                 // columns
};

// What the standard streams are: colours only on a terminal and without NO_COLOR.
ConsoleTraits StandardStreamTraits();

// The terminal's width: the window size the terminal reports, else $COLUMNS (as the shell
// exports it), else 80.
int TerminalWidth(int windowColumns, const char* columnsVariable);

class Console {
 public:
  Console(std::istream& in, std::ostream& out, ConsoleTraits traits);

  const ConsoleTraits& Traits() const { return traits_; }

  // Writes text (UTF-8 on the way out) and ends any in-place block.
  void Write(std::wstring_view text);
  void WriteLine(std::wstring_view text = {});
  // A line in a style: the terminal sequence before it and a reset after it (the plain
  // line when the sequence is empty).
  void WriteStyledLine(std::wstring_view text, std::string_view sequence);

  // Writes lines that are already encoded (they may carry colour sequences). With
  // replacePrevious on a terminal, and when the previous block is still the last thing on
  // screen, the lines take that block's place.
  void WriteBlock(const std::vector<std::string>& lines, bool replacePrevious);

  // Shows the prompt and reads one line (without its line end); nothing at end of input.
  // When the input is not a terminal the answer is echoed, so that a transcript reads as
  // a session.
  std::optional<std::wstring> ReadLine(std::wstring_view prompt);

 private:
  int ScreenRows(const std::string& line) const;

  std::istream& in_;
  std::ostream& out_;
  ConsoleTraits traits_;
  int blockRows_ = 0;  // screen rows of the last block while it is the last output
};

// The width of a line on screen: colour sequences take no room.
std::size_t VisibleWidth(std::string_view line);

// A paragraph broken into lines of at most width characters at spaces (a longer word
// keeps a line of its own).
std::vector<std::wstring> WrapText(std::wstring_view paragraph, std::size_t width);

}  // namespace flox::terminal
