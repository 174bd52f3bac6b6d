/*
 * Carries lines between the program and a terminal, measures text for the screen and finds out
 * what the standard streams can do. The methods share blockRows_: WriteBlock sets it to the screen
 * rows it has drawn, and other output and prompts set it back to 0, so that a block is drawn over
 * only while nothing has followed it. Text put on the same stream without going through Console
 * would leave that count wrong.
 */
#include "terminal/Console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <istream>
#include <ostream>
#include <string_view>

#include "platform/TextCodec.h"
#include "terminal/AnsiStyle.h"

namespace flox::terminal {

ConsoleTraits StandardStreamTraits() {
  ConsoleTraits traits;
  traits.outputIsTerminal = ::isatty(STDOUT_FILENO) == 1;
  traits.inputIsTerminal = ::isatty(STDIN_FILENO) == 1;
  const char* noColour = std::getenv("NO_COLOR");
  // An empty NO_COLOR counts as not set.
  traits.colour = traits.outputIsTerminal && (noColour == nullptr || *noColour == '\0');
  const char* colourTerm = std::getenv("COLORTERM");
  traits.trueColour = traits.colour && colourTerm != nullptr &&
                      (std::string_view(colourTerm) == "truecolor" || std::string_view(colourTerm) == "24bit");
  winsize size {};
  const bool sized = traits.outputIsTerminal && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0;
  // A size that cannot be read goes on as 0, which makes TerminalWidth turn to COLUMNS.
  traits.width = TerminalWidth(sized ? size.ws_col : 0, std::getenv("COLUMNS"));
  return traits;
}

int TerminalWidth(int windowColumns, const char* columnsVariable) {
  constexpr int kDefaultWidth = 80;
  if (windowColumns > 0) return windowColumns;
  if (columnsVariable == nullptr) return kDefaultWidth;
  const std::string_view text(columnsVariable);
  int width = 0;
  // At most five digits: no screen is wider, and the number cannot overflow.
  if (text.empty() || text.size() > 5) return kDefaultWidth;
  for (const char c : text) {
    // One character that is no digit drops the whole value: "120" gives 120, "80x" gives the
    // default and not 80.
    if (c < '0' || c > '9') return kDefaultWidth;
    width = width * 10 + (c - '0');
  }
  return width > 0 ? width : kDefaultWidth;
}

std::size_t VisibleWidth(std::string_view line) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c == 0x1B && i + 1 < line.size() && line[i + 1] == '[') {
      // A control sequence: parameters up to its final byte in '@' .. '~'.
      i += 2;
      while (i < line.size() && !(line[i] >= '@' && line[i] <= '~')) ++i;
      // i rests on the final byte, and the loop's own ++i steps over it. A sequence without a
      // final byte runs to the end of the line and adds no width.
      continue;
    }
    if ((c & 0xC0) != 0x80) ++width;  // count UTF-8 lead bytes only
  }
  return width;
}

std::vector<std::wstring> WrapText(std::wstring_view paragraph, std::size_t width) {
  std::vector<std::wstring> lines;
  std::wstring line;
  std::size_t start = 0;
  // The last word sets start to size() + 1, which ends the loop. A start equal to size(), as in an
  // empty paragraph or after a blank at the end, still gives a valid, empty word.
  while (start <= paragraph.size()) {
    std::size_t end = paragraph.find(L' ', start);
    if (end == std::wstring_view::npos) end = paragraph.size();
    const std::wstring_view word = paragraph.substr(start, end - start);
    // The 1 is the blank before the word: at width 7, "aaa bbb" fits with 3 + 1 + 3.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(std::move(line));
      line.clear();
    }
    // Blanks in a row give empty words, which are dropped, so they shrink to one blank.
    if (!word.empty()) {
      if (!line.empty()) line += L' ';
      line += word;
    }
    start = end + 1;
  }
  // An empty paragraph gives one empty line, so that it still takes its place on screen.
  if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
  return lines;
}

Console::Console(std::istream& in, std::ostream& out, ConsoleTraits traits) : in_(in), out_(out), traits_(traits) {}

void Console::Write(std::wstring_view text) {
  out_ << platform::WideToUtf8(text);
  out_.flush();
  blockRows_ = 0;
}

void Console::WriteLine(std::wstring_view text) {
  out_ << platform::WideToUtf8(text) << '\n';
  out_.flush();
  blockRows_ = 0;
}

void Console::WriteStyledLine(std::wstring_view text, std::string_view sequence) {
  if (sequence.empty()) {
    WriteLine(text);
    return;
  }
  out_ << sequence << platform::WideToUtf8(text) << kResetSequence << '\n';
  out_.flush();
  blockRows_ = 0;
}

// Rounds up, as a long line wraps: 161 visible characters on 80 columns take (161 + 79) / 80 = 3
// rows. WriteBlock needs rows and not lines to find its way back.
int Console::ScreenRows(const std::string& line) const {
  const std::size_t width = VisibleWidth(line);
  const std::size_t columns = static_cast<std::size_t>(traits_.width > 0 ? traits_.width : 80);
  return width == 0 ? 1 : static_cast<int>((width + columns - 1) / columns);
}

void Console::WriteBlock(const std::vector<std::string>& lines, bool replacePrevious) {
  if (replacePrevious && traits_.outputIsTerminal && blockRows_ > 0) {
    // Back to the block's first row, then clear everything below it.
    out_ << "\x1b[" << blockRows_ << "F\x1b[J";
  }
  int rows = 0;
  for (const std::string& line : lines) {
    out_ << line << '\n';
    rows += ScreenRows(line);
  }
  out_.flush();
  blockRows_ = rows;
}

std::optional<std::wstring> Console::ReadLine(std::wstring_view prompt) {
  out_ << platform::WideToUtf8(prompt);
  out_.flush();
  blockRows_ = 0;
  std::string line;
  if (!std::getline(in_, line)) {
    // No line end was typed here, so the prompt's line is ended for whatever is written next.
    out_ << '\n';
    out_.flush();
    return std::nullopt;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (!traits_.inputIsTerminal) out_ << line << '\n';
  out_.flush();
  return platform::Utf8ToWide(line);
}

}  // namespace flox::terminal
