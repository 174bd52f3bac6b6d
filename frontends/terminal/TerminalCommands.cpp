/*
 * Turns a typed line into a command. The line is trimmed and put in lower case, then tried as a
 * bare row number, as a verb with a row number and as a single word. Whatever fits none of these
 * becomes a Button command with the whole text, so nothing is refused here and the caller has to
 * deal with unknown words.
 */
#include "terminal/TerminalCommands.h"

#include <cwctype>
#include <optional>

namespace flox::terminal {
namespace {

std::wstring_view Trim(std::wstring_view text) {
  while (!text.empty() && std::iswspace(static_cast<wint_t>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::iswspace(static_cast<wint_t>(text.back()))) text.remove_suffix(1);
  return text;
}

// A row number of at most six digits; nothing for anything else.
std::optional<int> RowNumber(std::wstring_view text) {
  // The limit of six digits keeps value at 999999 or less, so it cannot overflow.
  if (text.empty() || text.size() > 6) return std::nullopt;
  int value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return std::nullopt;
    value = value * 10 + (c - L'0');
  }
  return value;
}

}  // namespace

std::wstring ToLower(std::wstring_view text) {
  std::wstring lower(text);
  for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return lower;
}

Command ParseCommand(std::wstring_view line) {
  const std::wstring text = ToLower(Trim(line));
  if (text.empty()) return {};
  // Only the form is checked: 0 or a number beyond the last row passes too.
  if (const auto row = RowNumber(text)) return {CommandKind::Toggle, *row, {}};

  const std::size_t space = text.find(L' ');
  // Without a blank, space is npos and the verb is the whole text.
  const std::wstring_view verb = std::wstring_view(text).substr(0, space);
  const std::wstring_view rest =
      space == std::wstring::npos ? std::wstring_view() : Trim(std::wstring_view(text).substr(space));
  if (verb == L"tick" || verb == L"untick" || verb == L"show") {
    if (const auto row = RowNumber(rest)) {
      const CommandKind kind = verb == L"tick"     ? CommandKind::Tick
                               : verb == L"untick" ? CommandKind::Untick
                                                   : CommandKind::Show;
      return {kind, *row, {}};
    }
  }
  // With more text after it, as in "list 3", the word is no command of its own and the line goes
  // on as a Button.
  if (rest.empty()) {
    if (verb == L"about") return {CommandKind::About, 0, {}};
    if (verb == L"list") return {CommandKind::List, 0, {}};
    if (verb == L"help" || verb == L"?") return {CommandKind::Help, 0, {}};
  }
  return {CommandKind::Button, 0, text};
}

}  // namespace flox::terminal
