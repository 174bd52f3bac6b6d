#include "terminal/TerminalWindows.h"

#include <cwchar>

#include "app/DialogTemplates.h"
#include "app/DriveList.h"
#include "platform/TextCodec.h"
#include "terminal/TableRenderer.h"

namespace flox::terminal {

TerminalMainWindow::TerminalMainWindow(Console& console, ColourMode colours,
                                       platform::IMainWindowEvents& events,
                                       std::function<std::wstring(int)> deviceNodes,
                                       std::vector<std::wstring> notices)
    : TerminalDialogWindow(events.Template()),
      console_(console),
      colours_(colours),
      events_(events),
      deviceNodes_(std::move(deviceNodes)),
      notices_(std::move(notices)),
      list_(ListViewHooks {[this] { changed_ = true; }, [this] { Repaint(); }}) {}

void TerminalMainWindow::EnableControl(int controlId, bool enabled) {
  TerminalDialogWindow::EnableControl(controlId, enabled);
  if (controlId != IDC_CLOSE) return;
  if (enabled) {
    shield_.Lower();
  } else {
    shield_.Raise();
  }
}

void TerminalMainWindow::Show() {
  shown_ = true;
  console_.WriteLine();
  console_.WriteLine(Title());
  console_.WriteLine();
  Draw();
}

void TerminalMainWindow::Repaint() {
  // Only a terminal shows the list moving; written to a file or a pipe, it would repeat
  // the whole list for every segment of a download.
  if (console_.Traits().outputIsTerminal) Draw();
}

std::wstring TerminalMainWindow::DeviceLegend() const {
  if (!deviceNodes_) return {};
  std::wstring legend;
  for (int row = 0; row < list_.GetItemCount(); ++row) {
    const std::wstring number = list_.GetItemText(row, kColumnNo);
    wchar_t* end = nullptr;
    const long driveNumber = std::wcstol(number.c_str(), &end, 10);
    if (number.empty() || *end != L'\0') continue;
    const std::wstring node = deviceNodes_(static_cast<int>(driveNumber));
    if (node.empty()) continue;
    legend += (legend.empty() ? L"  No " : L", No ") + number + L" = " + node;
  }
  return legend;
}

void TerminalMainWindow::DrawIfChanged() {
  if (changed_) Draw();
}

void TerminalMainWindow::Draw() {
  // Drawing asks the logic for every cell's style, which may place a progress bar and
  // repaint it: that repaint is this drawing.
  if (!shown_ || drawing_) return;
  drawing_ = true;
  TableView view;
  std::vector<std::vector<platform::CellStyle>> styles;
  const int rows = list_.GetItemCount();
  const int columns = static_cast<int>(list_.View().columns.size());
  for (int row = 0; row < rows; ++row) {
    std::vector<platform::CellStyle> line;
    for (int column = 0; column < columns; ++column) {
      line.push_back(events_.OnCustomDrawCell(row, column));
    }
    styles.push_back(std::move(line));
  }
  view = list_.View();
  view.styles = std::move(styles);
  std::vector<std::string> lines = RenderTable(view, colours_);
  if (rows == 0) lines.emplace_back("  (no drive to list)");
  if (const std::wstring legend = DeviceLegend(); !legend.empty()) {
    lines.push_back(platform::WideToUtf8(legend));
  }
  for (const std::wstring& notice : notices_) lines.push_back("  " + platform::WideToUtf8(notice));
  console_.WriteBlock(lines, true);
  changed_ = false;
  drawing_ = false;
}

}  // namespace flox::terminal
