#pragma once
// The dialog toolkit of the terminal front end: the main window is a drive table with a
// command prompt, the agreement a text with an ACCEPT or DECLINE question, a message box
// a text with an OK (or OK/Cancel) question.
#include <string>
#include <vector>

#include "app/MachineSession.h"
#include "platform/DialogToolkit.h"
#include "terminal/AnsiStyle.h"
#include "terminal/Console.h"

namespace flox::terminal {

class TerminalMainWindow;

class TerminalToolkit final : public platform::IDialogToolkit {
 public:
  explicit TerminalToolkit(Console& console, DeviceNodeLookup deviceNodes = {});

  void RunMainWindow(platform::IMainWindowEvents& events) override;
  void RunAgreement(platform::IAgreementEvents& events) override;
  platform::MessageBoxAnswer ShowMessageBox(const platform::MessageBoxRequest& request) override;
  void ShowAbout(std::wstring_view text) override;
  std::optional<std::wstring> ChooseFileToOpen(std::wstring_view title, std::wstring_view filter) override;
  void RequestQuit() override { quitRequested_ = true; }
  // A problem the user must see with the list (drives that cannot be opened...): written
  // under it every time it is drawn.
  void AddNotice(std::wstring notice) { notices_.push_back(std::move(notice)); }
  // A terminal has no pixels; windows are laid out for a nominal screen.
  platform::Size WorkArea() const override { return {1024, 768}; }
  platform::Size ScreenSize() const override { return {1024, 768}; }

 private:
  void HandleCommand(TerminalMainWindow& window, platform::IMainWindowEvents& events, std::wstring_view line);
  void ShowHelp(const TerminalMainWindow& window);
  void WriteParagraphs(std::wstring_view text);

  Console& console_;
  DeviceNodeLookup deviceNodes_;
  std::vector<std::wstring> notices_;
  ColourMode colours_;
  bool quitRequested_ = false;
  TerminalMainWindow* mainWindow_ = nullptr;
};

}  // namespace flox::terminal
