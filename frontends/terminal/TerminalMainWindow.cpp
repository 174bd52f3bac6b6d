#include "terminal/TerminalWindows.h"

#include <algorithm>
#include <cwchar>
#include <utility>

#include "app/DialogTemplates.h"
#include "app/DriveList.h"
#include "log/Format.h"
#include "platform/TextCodec.h"
#include "terminal/TableRenderer.h"

namespace flox::terminal {
namespace {

// The texts that may be cut on a narrow screen, and the order in which their columns are
// left out when cutting is not enough: the serial number, which tells the drives apart,
// goes last. The model name is the text a person reads first: it is cut only when the
// others are as short as they may get.
void MarkYieldingColumns(TableView& view) {
  const std::pair<int, int> ranks[] = {{kColumnSerial, 1}, {kColumnName, 2}, {kColumnVolume, 3}, {kColumnPpid, 4}};
  for (const auto& [column, rank] : ranks) {
    if (static_cast<std::size_t>(column) < view.columns.size()) {
      view.columns[static_cast<std::size_t>(column)].yieldRank = rank;
    }
  }
  if (static_cast<std::size_t>(kColumnName) < view.columns.size()) {
    view.columns[static_cast<std::size_t>(kColumnName)].cutLast = true;
  }
}

}  // namespace

TerminalMainWindow::TerminalMainWindow(Console& console, ColourMode colours, platform::IMainWindowEvents& events,
                                       DeviceNodeLookup deviceNodes, std::vector<std::wstring> notices)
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

std::wstring TerminalMainWindow::DeviceNodeOfRow(int row) const {
  if (!deviceNodes_) return {};
  const std::wstring number = list_.GetItemText(row, kColumnNo);
  wchar_t* end = nullptr;
  const long driveNumber = std::wcstol(number.c_str(), &end, 10);
  if (number.empty() || *end != L'\0') return {};
  return deviceNodes_(static_cast<int>(driveNumber));
}

std::wstring TerminalMainWindow::DeviceLegend() const {
  std::wstring legend;
  for (int row = 0; row < list_.GetItemCount(); ++row) {
    const std::wstring node = DeviceNodeOfRow(row);
    if (node.empty()) continue;
    legend += (legend.empty() ? L"  No " : L", No ") + list_.GetItemText(row, kColumnNo) + L" = " + node;
  }
  return legend;
}

void TerminalMainWindow::ShowRow(int row) {
  std::vector<std::pair<std::wstring, std::wstring>> more;
  if (std::wstring node = DeviceNodeOfRow(row); !node.empty()) more.emplace_back(L"Device", std::move(node));
  console_.WriteLine(FormatText(L"Row %d:", row + 1));
  for (const std::wstring& line : RowDetails(list_.View(), static_cast<std::size_t>(row), more)) {
    console_.WriteLine(L"  " + line);
  }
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
  MarkYieldingColumns(view);
  // Written to a file or a pipe, the table keeps its full width for whoever reads it.
  const ConsoleTraits& traits = console_.Traits();
  const TableLayout layout =
      FitTable(view, traits.outputIsTerminal ? static_cast<std::size_t>(std::max(traits.width, 1)) : 0);
  std::vector<std::string> lines = RenderTable(view, colours_, layout);
  if (rows == 0) lines.emplace_back("  (no drive to list)");
  if (layout.cut) lines.emplace_back("  Texts are cut to fit the screen: type show N to see row N whole.");
  if (const std::wstring legend = DeviceLegend(); !legend.empty()) {
    lines.push_back(platform::WideToUtf8(legend));
  }
  for (const std::wstring& notice : notices_) lines.push_back("  " + platform::WideToUtf8(notice));
  console_.WriteBlock(lines, true);
  changed_ = false;
  drawing_ = false;
}

}  // namespace flox::terminal
