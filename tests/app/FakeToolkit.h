#pragma once
// A toolkit that keeps everything the application logic does to its windows in plain
// fields, so that tests can read the list, the buttons and the message boxes, and can
// answer the agreement and the message boxes from the test.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/DialogToolkit.h"

namespace flox::testing {

// Counts the calls made on another thread than the one that created the control: the
// list and its bars belong to the window's thread.
class OwnerThread {
 public:
  void Note() const {
    if (std::this_thread::get_id() != owner_) ++strayCalls;
  }
  mutable std::atomic<int> strayCalls {0};

 private:
  std::thread::id owner_ = std::this_thread::get_id();
};

class FakeProgressBar final : public platform::IProgressBarControl {
 public:
  explicit FakeProgressBar(int id, const OwnerThread* owner = nullptr) : id(id), owner_(owner) {}
  void SetRange(std::uint16_t low, std::uint16_t high) override { Note(), lower = low, upper = high; }
  void SetPos(std::int32_t value) override { Note(), position = value; }
  void RepaintNow() override { Note(), ++repaints; }
  void Move(const platform::Rect& rect) override { Note(), bounds = rect; }

  int id;
  int lower = 0;
  int upper = 100;
  int position = 0;
  int repaints = 0;
  platform::Rect bounds;

 private:
  void Note() const {
    if (owner_ != nullptr) owner_->Note();
  }
  const OwnerThread* owner_;
};

class FakeListView final : public platform::IListView {
 public:
  struct Column {
    std::wstring header;
    int width = 0;
    platform::ColumnAlignment alignment = platform::ColumnAlignment::Right;
  };
  struct Row {
    std::vector<std::wstring> cells;
    bool checked = false;
    std::unique_ptr<FakeProgressBar> bar;
  };

  void InsertColumn(int, std::wstring_view header, int width, platform::ColumnAlignment alignment) override {
    thread.Note();
    columns.push_back({std::wstring(header), width, alignment});
  }
  int GetItemCount() const override { return thread.Note(), static_cast<int>(rows.size()); }
  int InsertItem(int row, std::wstring_view text) override;
  void SetItemText(int row, int column, std::wstring_view text) override;
  std::wstring GetItemText(int row, int column) const override;
  bool GetCheck(int row) const override { return thread.Note(), Exists(row) && rows[row].checked; }
  void SetCheck(int row, bool checked) override {
    thread.Note();
    if (Exists(row)) rows[row].checked = checked;
  }
  platform::IProgressBarControl* GetProgressBar(int row) const override {
    thread.Note();
    return Exists(row) ? rows[row].bar.get() : nullptr;
  }
  platform::IProgressBarControl* CreateProgressBar(int row, int id) override;
  void DestroyProgressBar(int row) override {
    thread.Note();
    if (Exists(row)) rows[row].bar.reset();
  }
  platform::Rect GetCellRect(int row, int column) const override {
    thread.Note();
    return {column * 100, row * 20, column * 100 + 100, row * 20 + 20};
  }
  void DeleteAllItems() override { thread.Note(), rows.clear(); }
  void RepaintNow() override { thread.Note(), ++repaints; }

  FakeProgressBar* Bar(int row) const { return Exists(row) ? rows[row].bar.get() : nullptr; }
  // Appends a row with a status and a tick, as a fill would leave it.
  void AddRow(std::wstring_view status, bool checked);

  std::vector<Column> columns;
  std::vector<Row> rows;
  int repaints = 0;
  OwnerThread thread;  // counts calls on the list and its bars from other threads

 private:
  bool Exists(int row) const { return row >= 0 && row < GetItemCount(); }
};

class FakeWindow final : public platform::IMainWindow {
 public:
  void SetTitle(std::wstring_view text) override { title = text; }
  void SetControlText(int id, std::wstring_view text) override { texts[id] = text; }
  void SetControlFont(int id, const platform::FontSpec& font) override { fonts[id] = font; }
  void EnableControl(int id, bool enabled) override { this->enabled[id] = enabled; }
  void MoveControl(int id, const platform::Rect& rect) override { placed[id] = rect; }
  void MoveWindow(const platform::Rect& rect) override { bounds = rect; }
  void AddSystemMenuItem(int command, std::wstring_view text) override {
    systemMenu.emplace_back(command, std::wstring(text));
  }
  void Invalidate() override { ++invalidations; }
  void RepaintNow() override { ++repaints; }
  void RequestClose() override { closeRequested = true; }
  platform::IListView& DriveList() override { return list; }

  bool IsEnabled(int id) const { return !enabled.contains(id) || enabled.at(id); }

  std::wstring title;
  std::map<int, std::wstring> texts;
  std::map<int, platform::FontSpec> fonts;
  std::map<int, bool> enabled;
  std::map<int, platform::Rect> placed;
  platform::Rect bounds;
  std::vector<std::pair<int, std::wstring>> systemMenu;
  int invalidations = 0;
  int repaints = 0;
  bool closeRequested = false;
  FakeListView list;
};

class FakeToolkit final : public platform::IDialogToolkit {
 public:
  // What the agreement dialog is answered with: a control id, or nothing to leave it open.
  std::optional<int> agreementAnswer;
  // What every message box is answered with.
  platform::MessageBoxAnswer messageBoxAnswer = platform::MessageBoxAnswer::Ok;
  // Runs inside every message box, before it returns (a click while the box is up...).
  std::function<void()> duringMessageBox;

  void RunMainWindow(platform::IMainWindowEvents& events) override;
  void RunAgreement(platform::IAgreementEvents& events) override;
  platform::MessageBoxAnswer ShowMessageBox(const platform::MessageBoxRequest& request) override;
  void ShowAbout(std::wstring_view text) override { abouts.emplace_back(text); }
  std::optional<std::wstring> ChooseFileToOpen(std::wstring_view title, std::wstring_view filter) override;
  void RequestQuit() override { quitRequested = true; }
  platform::Size WorkArea() const override { return workArea; }
  platform::Size ScreenSize() const override { return screen; }

  FakeWindow window;
  FakeWindow agreementWindow;
  std::vector<platform::MessageBoxRequest> messages;
  std::vector<std::wstring> abouts;
  std::optional<std::wstring> chosenFile;
  std::vector<std::pair<std::wstring, std::wstring>> fileDialogs;  // title, filter
  platform::Size workArea {1920, 1040};
  platform::Size screen {1920, 1080};
  bool quitRequested = false;
  bool mainWindowShown = false;
  int agreementsShown = 0;
};

}  // namespace flox::testing
