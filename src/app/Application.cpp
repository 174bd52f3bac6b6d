/*
 * Runs the main window from start to close; silent mode is set before the window is built, and the
 * exit code is read separately.
 */
#include "app/Application.h"

#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/ProcessState.h"

namespace flox {

bool CFLOX_WindowsApp::InitInstance(const CommandLineTokens& commandLine) {
  if (HasSilentOption(commandLine)) SilentMode() = 1;
  CFLOX_WindowsDlg window(toolkit_, commandLine, machine_, report_, driveFinished_);
  window.DoModal();
  return false;
}

std::int32_t CFLOX_WindowsApp::ExitInstance() { return ExitCode(); }

}  // namespace flox
