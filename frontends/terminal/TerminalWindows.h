#pragma once
// The windows of the terminal front end. A dialog window keeps what its logic set (title,
// control texts, enabled buttons, close request); the main window adds the drive list,
// drawn as a table that moves in place on a terminal while a run repaints it.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/MachineSession.h"
#include "platform/DialogToolkit.h"
#include "terminal/AnsiStyle.h"
#include "terminal/Console.h"
#include "terminal/RunSignalShield.h"
#include "terminal/TerminalListView.h"

namespace flox::terminal {

template <typename Window>
class TerminalDialogWindow : public Window {
 public:
  explicit TerminalDialogWindow(const platform::DialogTemplate& dialogTemplate) : template_(dialogTemplate) {
    for (const platform::ControlTemplate& control : dialogTemplate.controls) {
      texts_[control.id] = std::wstring(control.caption);
    }
  }

  void SetTitle(std::wstring_view title) override { title_ = title; }
  void SetControlText(int controlId, std::wstring_view text) override { texts_[controlId] = text; }
  void SetControlFont(int, const platform::FontSpec&) override {}
  void EnableControl(int controlId, bool enabled) override { enabled_[controlId] = enabled; }
  void MoveControl(int, const platform::Rect&) override {}
  void MoveWindow(const platform::Rect&) override {}
  void AddSystemMenuItem(int command, std::wstring_view text) override {
    systemMenu_.emplace_back(command, std::wstring(text));
  }
  void Invalidate() override {}
  void RepaintNow() override {}
  void RequestClose() override { closeRequested_ = true; }

  const std::wstring& Title() const { return title_; }
  std::wstring ControlText(int controlId) const {
    const auto found = texts_.find(controlId);
    return found == texts_.end() ? std::wstring() : found->second;
  }
  bool IsEnabled(int controlId) const {
    const auto found = enabled_.find(controlId);
    return found == enabled_.end() || found->second;
  }
  bool CloseRequested() const { return closeRequested_; }
  const std::vector<std::pair<int, std::wstring>>& SystemMenu() const { return systemMenu_; }
  const platform::DialogTemplate& Template() const { return template_; }

  // The visible push buttons, which the user presses by typing their caption.
  std::vector<const platform::ControlTemplate*> Buttons() const {
    std::vector<const platform::ControlTemplate*> buttons;
    for (const platform::ControlTemplate& control : template_.controls) {
      const bool button =
          control.kind == platform::ControlKind::PushButton || control.kind == platform::ControlKind::DefaultPushButton;
      if (button && control.visible) buttons.push_back(&control);
    }
    return buttons;
  }

 private:
  const platform::DialogTemplate& template_;
  std::wstring title_;
  std::map<int, std::wstring> texts_;
  std::map<int, bool> enabled_;
  std::vector<std::pair<int, std::wstring>> systemMenu_;
  bool closeRequested_ = false;
};

class TerminalMainWindow final : public TerminalDialogWindow<platform::IMainWindow> {
 public:
  TerminalMainWindow(Console& console, ColourMode colours, platform::IMainWindowEvents& events,
                     DeviceNodeLookup deviceNodes = {}, std::vector<std::wstring> notices = {});

  platform::IListView& DriveList() override { return list_; }
  void RepaintNow() override { Repaint(); }
  // While Close is disabled (a run is under way) the program cannot be ended either.
  void EnableControl(int controlId, bool enabled) override;

  TerminalListView& List() { return list_; }
  // From now on the window is on screen: the title and the list are written.
  void Show();
  // Writes the list when it changed since it was last written.
  void DrawIfChanged();
  // Writes the list.
  void Draw();
  // Writes every text of a row (0-based) whole, one per line, with its device node.
  void ShowRow(int row);

 private:
  void Repaint();
  // "No 0 = /dev/sda, No 3 = /dev/sdc" for the listed drives that have a device node.
  std::wstring DeviceLegend() const;
  // The device node of a row's drive; empty when there is none to show.
  std::wstring DeviceNodeOfRow(int row) const;

  Console& console_;
  ColourMode colours_;
  platform::IMainWindowEvents& events_;
  DeviceNodeLookup deviceNodes_;
  std::vector<std::wstring> notices_;
  TerminalListView list_;
  RunSignalShield shield_;
  bool shown_ = false;
  bool changed_ = false;
  bool drawing_ = false;
};

}  // namespace flox::terminal
