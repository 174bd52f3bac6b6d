// While a run is under way, the signals that would end the program are ignored.
#include "terminal/RunSignalShield.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/DialogTemplates.h"
#include "terminal/TerminalWindows.h"

namespace flox::terminal {
namespace {

// Enabling and disabling a window's controls is checked for its effect on the signal dispositions
// of the test process itself. Each disposition is read back from the system, so nothing has to be
// raised. The Close button is the switch: disabled means ignored, enabled means restored.
bool Ignored(int signal) {
  struct sigaction current {};
  // With a null new action the call only reads the current one.
  sigaction(signal, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

class NoEvents final : public platform::IMainWindowEvents {
 public:
  const platform::DialogTemplate& Template() const override { return MainWindowTemplate(); }
  bool PreTranslateKey(const platform::KeyEvent&) override { return false; }
  void OnCommand(int) override {}
  void OnDestroy() override {}
  void OnInitDialog(platform::IMainWindow&) override {}
  bool MayShowWindow() const override { return true; }
  void OnListClick(int) override {}
  platform::CellStyle OnCustomDrawCell(int, int) override { return {}; }
  void OnSysCommand(int) override {}
};

TEST(RunSignalShield, CtrlCAndAHangUpAreIgnoredWhileCloseIsDisabled) {
  std::istringstream in;
  std::ostringstream out;
  Console console(in, out, ConsoleTraits {});
  NoEvents events;
  TerminalMainWindow window(console, ColourMode::None, events);
  ASSERT_FALSE(Ignored(SIGINT));

  // Disabling Start alone must change nothing.
  window.EnableControl(IDC_START, false);
  EXPECT_FALSE(Ignored(SIGINT));
  window.EnableControl(IDC_CLOSE, false);
  EXPECT_TRUE(Ignored(SIGINT));
  EXPECT_TRUE(Ignored(SIGHUP));
  EXPECT_TRUE(Ignored(SIGTERM));
  // Dispositions belong to the whole process, so they must come back once Close is enabled.
  window.EnableControl(IDC_CLOSE, true);
  EXPECT_FALSE(Ignored(SIGINT));
  EXPECT_FALSE(Ignored(SIGHUP));
}

}  // namespace
}  // namespace flox::terminal
