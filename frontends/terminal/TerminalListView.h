#pragma once
// The drive list of the terminal: rows of texts with a tick and an optional progress bar.
// It tells its window when something changed and when a repaint is asked for.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/DialogToolkit.h"
#include "terminal/TableRenderer.h"

namespace flox::terminal {

struct ListViewHooks {
  std::function<void()> changed;  // contents changed
  std::function<void()> repaint;  // bring the screen up to date now
};

class TerminalProgressBar final : public platform::IProgressBarControl {
 public:
  TerminalProgressBar(int controlId, const ListViewHooks& hooks) : id_(controlId), hooks_(hooks) {}
  void SetRange(std::uint16_t lower, std::uint16_t upper) override;
  void SetPos(std::int32_t position) override;
  void RepaintNow() override;
  void Move(const platform::Rect& bounds) override { bounds_ = bounds; }

  int ControlId() const { return id_; }
  ProgressState State() const { return state_; }

 private:
  int id_;
  const ListViewHooks& hooks_;
  ProgressState state_ {0, 100, 0};
  platform::Rect bounds_;
};

class TerminalListView final : public platform::IListView {
 public:
  explicit TerminalListView(ListViewHooks hooks) : hooks_(std::move(hooks)) {}

  void InsertColumn(int column, std::wstring_view header, int widthPixels,
                    platform::ColumnAlignment alignment) override;
  int GetItemCount() const override { return static_cast<int>(rows_.size()); }
  int InsertItem(int row, std::wstring_view text) override;
  void SetItemText(int row, int column, std::wstring_view text) override;
  std::wstring GetItemText(int row, int column) const override;
  bool GetCheck(int row) const override;
  void SetCheck(int row, bool checked) override;
  platform::IProgressBarControl* GetProgressBar(int row) const override;
  platform::IProgressBarControl* CreateProgressBar(int row, int controlId) override;
  void DestroyProgressBar(int row) override;
  platform::Rect GetCellRect(int row, int column) const override;
  void DeleteAllItems() override;
  void RepaintNow() override;

  // The contents as the renderer takes them (styles are the window's to add).
  TableView View() const;

 private:
  struct Column {
    std::wstring header;
    int width = 0;
    platform::ColumnAlignment alignment = platform::ColumnAlignment::Right;
  };
  struct Row {
    std::vector<std::wstring> cells;
    bool checked = false;
    std::unique_ptr<TerminalProgressBar> bar;
  };
  bool Exists(int row) const { return row >= 0 && row < GetItemCount(); }
  void Changed() const;

  ListViewHooks hooks_;
  std::vector<Column> columns_;
  std::vector<Row> rows_;
};

}  // namespace flox::terminal
