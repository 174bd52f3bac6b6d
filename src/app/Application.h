#pragma once
// The application object: reads "/s", runs the main window modally and hands back the exit
// code once the window has closed.
#include <cstdint>
#include <string>
#include <utility>

#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/RunReport.h"
#include "platform/DialogToolkit.h"
#include "platform/Machine.h"

namespace flox {

class CFLOX_WindowsApp {
 public:
  // machine: what Rescan looks at again before it scans; null when nothing can change.
  // report: where the window records the rows and what the runs did; may be null.
  // driveFinished: hears each drive as a run finishes with it; may be empty.
  explicit CFLOX_WindowsApp(platform::IDialogToolkit& toolkit, platform::IMachine* machine = nullptr,
                            RunReport* report = nullptr, DriveFinished driveFinished = {})
      : toolkit_(toolkit), machine_(machine), report_(report), driveFinished_(std::move(driveFinished)) {}

  // Runs the whole program on this command line (everything after the program name).
  // Returns false: the application has no message loop of its own.
  bool InitInstance(const CommandLineTokens& commandLine);
  // The process exit code (ExitCode).
  std::int32_t ExitInstance();

 private:
  platform::IDialogToolkit& toolkit_;
  platform::IMachine* machine_;
  RunReport* report_;
  DriveFinished driveFinished_;
};

}  // namespace flox
