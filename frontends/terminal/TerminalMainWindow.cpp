#include "terminal/TerminalWindows.h"

#include "terminal/TableRenderer.h"

namespace flox::terminal {

TerminalMainWindow::TerminalMainWindow(Console& console, ColourMode colours,
                                       platform::IMainWindowEvents& events)
    : TerminalDialogWindow(events.Template()),
      console_(console),
      colours_(colours),
      events_(events),
      list_(ListViewHooks {[this] { changed_ = true; }, [this] { Repaint(); }}) {}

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
  console_.WriteBlock(lines, true);
  changed_ = false;
  drawing_ = false;
}

}  // namespace flox::terminal
