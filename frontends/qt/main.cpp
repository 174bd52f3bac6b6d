// flox-gui: the desktop front end. The same command line as flox, plus --screenshots=DIR.
#include <QtCore/QStringList>
#include <QtWidgets/QApplication>

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"
#include "app/HistoryTable.h"
#include "app/Launch.h"
#include "app/LaunchOptions.h"
#include "app/MachineSession.h"
#include "machines/Machines.h"
#include "machines/ProgramGuard.h"
#include "platform/TextCodec.h"
#include "qt/Artwork.h"
#include "qt/QtText.h"
#include "qt/QtToolkit.h"
#include "qt/ScreenshotTour.h"
#include "qt/VerifyListDialog.h"

namespace {

constexpr wchar_t kProgramName[] = L"flox-gui";
// The option this front end reads itself, besides the options of every program.
constexpr std::wstring_view kFrontEndOptions[] = {L"--screenshots"};
constexpr wchar_t kScreenshotsHelp[] =
    L"  --screenshots=DIR    walk through the windows (ACCEPT, Start, OK, close) and save\n"
    L"                       a PNG of each into DIR\n";

std::vector<std::wstring> WideArguments(int argc, char** argv) {
  std::vector<std::wstring> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(flox::platform::Utf8ToWide(argv[i]));
  return arguments;
}

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Whether Qt has a place to draw: a display to talk to, or a platform the user chose (in
// the environment or with Qt's -platform option). Without one Qt aborts the process.
bool HasDisplayOrPlatform(int argc, char** argv) {
  if (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM")) return true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (argument == "-platform" || argument == "--platform") return true;
  }
  return false;
}

int RunMain(int argc, char** argv) {
  using namespace flox;
  {
    // Qt's own options are still among the arguments here, so unknown options are judged
    // only once QApplication has taken those out.
    const LaunchOptions early = ParseLaunchOptions(WideArguments(argc, argv), kFrontEndOptions);
    if (early.Help || early.Version) {
      std::wstring text = early.Help ? HelpText(kProgramName) + kScreenshotsHelp : VersionText(kProgramName);
      std::cout << platform::WideToUtf8(text);
      return 0;
    }
    // The history is text for a terminal, as flox prints it; it needs no display.
    if (early.History && early.Error.empty()) {
      std::string out;
      std::string err;
      const int exitCode = PrintHistory(early, out, err);
      std::cout << out << std::flush;
      std::cerr << err;
      return exitCode;
    }
    // A silent run shows nothing, so it needs no display (it may run from a script over
    // a remote shell); the window still exists, on Qt's offscreen platform.
    if (HasSilentOption(early.CommandLine) && !IsSet("QT_QPA_PLATFORM")) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (!HasDisplayOrPlatform(argc, argv)) {
      std::cerr << "flox-gui: no display to show the windows on (DISPLAY and WAYLAND_DISPLAY "
                   "are not set); run it on a desktop, or add /s for an unattended run\n";
      return 1;
    }
  }

  QApplication application(argc, argv);  // takes Qt's own options out of argv
  QApplication::setApplicationName(QStringLiteral("flox-gui"));
  QApplication::setApplicationDisplayName(QStringLiteral("FLOX_Windows"));
  QApplication::setWindowIcon(gui::LoadIcon(gui::IDR_MAINFRAME));

  const std::vector<std::wstring> arguments = WideArguments(argc, argv);
  const LaunchOptions options = ParseLaunchOptions(arguments, kFrontEndOptions);
  QStringList qtArguments;
  for (const std::wstring& argument : arguments) qtArguments << gui::ToQString(argument);

  MachineSession session(machines::OpenMachine);
  gui::QtToolkit toolkit;
  toolkit.SetDeviceNodeLookup([&session](int driveNumber) { return session.DeviceNode(driveNumber); });
  std::optional<gui::ScreenshotTour> tour;
  if (const auto directory = gui::ScreenshotDirectory(qtArguments)) {
    tour.emplace(*directory);
    if (!tour->Prepare()) {
      std::cerr << "flox-gui: cannot make the folder " << directory->toStdString() << '\n';
      return 1;
    }
    toolkit.SetObserver(&*tour);
  }

  const std::int32_t exitCode = RunProgram(
      toolkit, options, session,
      [&toolkit](std::wstring_view problem) {
        machines::TellErrorStream("flox-gui", problem);
        toolkit.AddNotice(std::wstring(problem));
      },
      [](std::wstring_view problem) { machines::TellErrorStream("flox-gui", problem); },
      [](const std::vector<VerifyRow>& rows, std::int32_t code) { gui::ShowVerifyList(rows, code); });

  if (tour) {
    for (const QString& path : tour->Saved()) std::cout << path.toStdString() << '\n';
    if (tour->Failed()) std::cerr << "flox-gui: a screenshot could not be written\n";
  } else {
    toolkit.ShowPendingNotices();
  }
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  return flox::machines::GuardedMain("flox-gui", [&] { return RunMain(argc, argv); });
}
