/*
 * Runs dialogs as questions and answers on a console. RunMainWindow sets the window up through its
 * events, then reads one line at a time, and HandleCommand turns the line into the event a click
 * would have raised; RunAgreement does the same with buttons alone. Both loops end on a quit
 * request, a close request of the window or the end of input, and both finish with OnDestroy.
 * While the main window runs, mainWindow_ points to it, so that ShowMessageBox can bring the list
 * up to date before it asks.
 */
#include "terminal/TerminalToolkit.h"

#include <algorithm>

#include "app/DialogTemplates.h"
#include "app/DriveList.h"
#include "log/Format.h"
#include "terminal/TerminalCommands.h"
#include "terminal/TerminalWindows.h"

namespace flox::terminal {
namespace {

constexpr std::size_t kLongestTextLine = 100;

// trueColour counts only when colour is set: without colour the answer is None whatever trueColour
// says.
ColourMode ColoursOf(const ConsoleTraits& traits) {
  if (!traits.colour) return ColourMode::None;
  return traits.trueColour ? ColourMode::TrueColour : ColourMode::Palette256;
}

// "&About FLOX_Windows..." is typed as "about" and shown as "About FLOX_Windows...".
std::wstring WithoutAccelerator(std::wstring_view text) {
  std::wstring plain(text);
  std::erase(plain, L'&');
  return plain;
}

// "Type ACCEPT or DECLINE: " from the buttons of a window.
template <typename Window>
std::wstring ButtonQuestion(const Window& window) {
  std::wstring question = L"Type ";
  const auto buttons = window.Buttons();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    // The last caption is joined with "or", those between with a comma: A, B and C give "Type A, B
    // or C: ".
    if (i > 0) question += i + 1 == buttons.size() ? L" or " : L", ";
    question += buttons[i]->caption;
  }
  return question + L": ";
}

// The whole caption must match, letter case aside, and the first match wins. The pointer leads
// into the window's dialog template; null means no such button.
template <typename Window>
const platform::ControlTemplate* FindButton(const Window& window, std::wstring_view typed) {
  for (const platform::ControlTemplate* button : window.Buttons()) {
    if (ToLower(button->caption) == ToLower(typed)) return button;
  }
  return nullptr;
}

}  // namespace

TerminalToolkit::TerminalToolkit(Console& console, DeviceNodeLookup deviceNodes)
    : console_(console), deviceNodes_(std::move(deviceNodes)), colours_(ColoursOf(console.Traits())) {}

void TerminalToolkit::RunMainWindow(platform::IMainWindowEvents& events) {
  // The window gets its own copy of the notices, so a notice must be added before this point to
  // appear under its list.
  TerminalMainWindow window(console_, colours_, events, deviceNodes_, notices_);
  // Set before OnInitDialog, so a message box raised during set-up finds the window; DrawIfChanged
  // writes nothing until Show has been called.
  mainWindow_ = &window;
  events.OnInitDialog(window);
  // A window that may not be shown cannot be typed at either: it ends here.
  if (!quitRequested_ && !window.CloseRequested() && events.MayShowWindow()) {
    window.Show();
    ShowHelp(window);
    while (!quitRequested_ && !window.CloseRequested()) {
      // The previous command may have changed the list; when it did not, nothing is written again.
      window.DrawIfChanged();
      const std::optional<std::wstring> line = console_.ReadLine(L"> ");
      if (!line) break;  // end of input closes the window, as its close box does
      HandleCommand(window, events, *line);
    }
  }
  // Also reached when the window was never shown, as OnInitDialog has run by then in either case.
  events.OnDestroy();
  // The window is a local of this call, so the pointer must not outlast it.
  mainWindow_ = nullptr;
}

void TerminalToolkit::HandleCommand(TerminalMainWindow& window, platform::IMainWindowEvents& events,
                                    std::wstring_view line) {
  const Command command = ParseCommand(line);
  TerminalListView& list = window.List();
  // The list counts from 0: "tick 3" means row 2 here. Commands without a row leave this value
  // unused.
  const int row = command.row - 1;
  const bool rowCommand = command.kind == CommandKind::Toggle || command.kind == CommandKind::Tick ||
                          command.kind == CommandKind::Untick || command.kind == CommandKind::Show;
  // Checked once for the four row commands, so the cases below can use row as it is.
  if (rowCommand && (row < 0 || row >= list.GetItemCount())) {
    console_.WriteLine(FormatText(L"There is no row %d.", command.row));
    return;
  }
  switch (command.kind) {
    case CommandKind::Empty: return;
    case CommandKind::Tick:
    case CommandKind::Untick:
    case CommandKind::Toggle: {
      // Tick and Untick end in the same click as Toggle, so the present tick is read first:
      // clicking a row that already is as asked could turn it the other way.
      const bool wasTicked = list.GetCheck(row);
      if (command.kind == CommandKind::Tick && wasTicked) {
        console_.WriteLine(FormatText(L"Row %d is already ticked.", command.row));
        return;
      }
      if (command.kind == CommandKind::Untick && !wasTicked) {
        console_.WriteLine(FormatText(L"Row %d is not ticked.", command.row));
        return;
      }
      events.OnListClick(row);
      // The events decide whether a tick is accepted. A row unticked both before and after the
      // click was refused, and the text in its update column is given as the reason.
      if (!wasTicked && !list.GetCheck(row)) {
        console_.WriteLine(FormatText(L"Row %d cannot be ticked: its drive shows \"%s\".", command.row,
                                      list.GetItemText(row, kColumnUpdate)));
      }
      return;
    }
    case CommandKind::Button: {
      const platform::ControlTemplate* button = FindButton(window, command.word);
      if (button == nullptr) {
        console_.WriteLine(FormatText(L"Unknown command \"%s\"; type help.", command.word));
      } else if (!window.IsEnabled(button->id)) {
        // A disabled button raises no event; the user is told instead.
        console_.WriteLine(FormatText(L"%s is not available now.", button->caption));
      } else {
        events.OnCommand(button->id);
      }
      return;
    }
    case CommandKind::About:
      for (const auto& [menuCommand, text] : window.SystemMenu()) {
        if (ToLower(WithoutAccelerator(text)).starts_with(L"about")) events.OnSysCommand(menuCommand);
      }
      return;
    case CommandKind::List: window.Draw(); return;
    case CommandKind::Show: window.ShowRow(row); return;
    case CommandKind::Help: ShowHelp(window); return;
  }
}

void TerminalToolkit::ShowHelp(const TerminalMainWindow& window) {
  console_.WriteLine(L"Commands:");
  console_.WriteLine(L"  N, tick N, untick N   tick or untick row N (only a supported drive can be ticked)");
  for (const platform::ControlTemplate* button : window.Buttons()) {
    // 21 characters and a blank bring the captions under the texts of the fixed lines.
    console_.WriteLine(FormatText(L"  %-21s %s", ToLower(button->caption), button->caption));
  }
  for (const auto& [command, text] : window.SystemMenu()) {
    console_.WriteLine(FormatText(L"  %-21s %s", L"about", WithoutAccelerator(text)));
  }
  console_.WriteLine(L"  list                  show the list again");
  console_.WriteLine(L"  show N                every text of row N, none cut");
  console_.WriteLine(L"  help                  this text");
}

void TerminalToolkit::RunAgreement(platform::IAgreementEvents& events) {
  TerminalDialogWindow<platform::IDialogWindow> window(events.Template());
  events.OnInitDialog(window);
  // Set-up may already have asked to close; then no question is put.
  if (!quitRequested_ && !window.CloseRequested()) {
    console_.WriteLine();
    const std::wstring heading = window.ControlText(IDC_HEADING);
    console_.WriteStyledLine(heading, colours_ != ColourMode::None ? kBoldSequence : "");
    console_.WriteLine();
    WriteParagraphs(window.ControlText(IDC_AGREEMENT_TEXT));
    const std::wstring question = ButtonQuestion(window);
    while (!quitRequested_ && !window.CloseRequested()) {
      const std::optional<std::wstring> answer = console_.ReadLine(question);
      if (!answer) {
        events.OnCommand(IDC_DECLINE);  // no answer is no agreement
        break;
      }
      // A word that is no button's caption just brings the question again. A matching one ends the
      // loop only if its event leads to a close or quit request.
      if (const platform::ControlTemplate* button = FindButton(window, *answer)) {
        events.OnCommand(button->id);
      }
    }
  }
  events.OnDestroy();
}

void TerminalToolkit::WriteParagraphs(std::wstring_view text) {
  // One column less than the screen, held between 20 and 100: a width of 80 gives 79, 200 gives
  // 100 and 10 gives 20.
  const std::size_t width =
      std::min<std::size_t>(kLongestTextLine, static_cast<std::size_t>(std::max(console_.Traits().width - 1, 20)));
  std::size_t start = 0;
  // The "<=" lets an empty text, or the empty rest after a final line break, count as one more
  // paragraph. "a\r\nb" starts at 0 and 3, then 6 ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find(L"\r\n", start);
    if (end == std::wstring_view::npos) end = text.size();
    for (const std::wstring& line : WrapText(text.substr(start, end - start), width)) {
      console_.WriteLine(line);
    }
    console_.WriteLine();
    start = end + 2;
  }
}

platform::MessageBoxAnswer TerminalToolkit::ShowMessageBox(const platform::MessageBoxRequest& request) {
  if (mainWindow_ != nullptr) mainWindow_->DrawIfChanged();
  console_.WriteLine();
  console_.WriteLine(request.text);
  if (!request.note.empty()) console_.WriteLine(request.note);
  if (request.buttons == platform::MessageBoxButtons::Ok) {
    // With OK as the sole answer, whatever is typed counts as OK, and so does the end of input.
    console_.ReadLine(L"[OK] ");
    return platform::MessageBoxAnswer::Ok;
  }
  while (true) {
    const std::optional<std::wstring> answer = console_.ReadLine(L"[OK/Cancel] ");
    // The end of input must leave the loop, as every further read would fail the same way; it
    // counts as Cancel, while a bare Enter counts as OK.
    if (!answer) return platform::MessageBoxAnswer::Cancel;
    const std::wstring word = ToLower(*answer);
    if (word.empty() || word == L"ok") return platform::MessageBoxAnswer::Ok;
    if (word == L"cancel") return platform::MessageBoxAnswer::Cancel;
  }
}

void TerminalToolkit::ShowAbout(std::wstring_view text) {
  console_.WriteLine();
  console_.WriteLine(text);
  console_.WriteLine();
}

std::optional<std::wstring> TerminalToolkit::ChooseFileToOpen(std::wstring_view title, std::wstring_view) {
  const std::optional<std::wstring> path = console_.ReadLine(std::wstring(title) + L" ");
  // The end of input and an empty line both mean that no file was chosen.
  if (!path || path->empty()) return std::nullopt;
  return path;
}

}  // namespace flox::terminal
