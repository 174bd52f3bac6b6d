#pragma once
// What the field engineer types at the drive list's prompt.
#include <string>
#include <string_view>

namespace flox::terminal {

enum class CommandKind {
  Empty,
  Toggle,  // "3": a click on row 3
  Tick,    // "tick 3"
  Untick,  // "untick 3"
  Button,  // a button's caption: "start", "rescan", "close"
  About,   // the About item of the system menu
  List,    // show the list again
  Show,    // "show 3": every text of row 3 whole
  Help,
};

struct Command {
  CommandKind kind = CommandKind::Empty;
  int row = 0;        // 1-based, as the list shows it
  std::wstring word;  // Button: the word typed, lower case
};

// Letter case and surrounding blanks do not matter. A word that is no other command is
// taken as a button caption; whether such a button exists is decided by the window.
Command ParseCommand(std::wstring_view line);

std::wstring ToLower(std::wstring_view text);

}  // namespace flox::terminal
