// flox-gui: the desktop front end. The same command line as flox, plus --screenshots=DIR.
#include <QtCore/QStringList>
#include <QtWidgets/QApplication>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Launch.h"
#include "app/LaunchOptions.h"
#include "app/MachineSession.h"
#include "platform/TextCodec.h"
#include "qt/Artwork.h"
#include "qt/QtText.h"
#include "qt/QtToolkit.h"
#include "qt/ScreenshotTour.h"

namespace {

constexpr wchar_t kProgramName[] = L"flox-gui";
constexpr wchar_t kScreenshotsHelp[] =
    L"  --screenshots=DIR    walk through the windows (ACCEPT, Start, OK, close) and save\n"
    L"                       a PNG of each into DIR\n";

std::vector<std::wstring> WideArguments(int argc, char** argv) {
  std::vector<std::wstring> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(flox::platform::Utf8ToWide(argv[i]));
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace flox;
  {
    const LaunchOptions early = ParseLaunchOptions(WideArguments(argc, argv));
    if (early.Help || early.Version) {
      std::wstring text = early.Help ? HelpText(kProgramName) + kScreenshotsHelp
                                     : VersionText(kProgramName);
      std::cout << platform::WideToUtf8(text);
      return 0;
    }
    // A silent run shows nothing, so it needs no display (it may run from a script over
    // a remote shell); the window still exists, on Qt's offscreen platform.
    if (HasSilentOption(early.CommandLine) && std::getenv("QT_QPA_PLATFORM") == nullptr) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
  }

  QApplication application(argc, argv);  // takes Qt's own options out of argv
  QApplication::setApplicationName(QStringLiteral("flox-gui"));
  QApplication::setApplicationDisplayName(QStringLiteral("FLOX_Windows"));
  QApplication::setWindowIcon(gui::LoadIcon(gui::IDR_MAINFRAME));

  const std::vector<std::wstring> arguments = WideArguments(argc, argv);
  const LaunchOptions options = ParseLaunchOptions(arguments);
  QStringList qtArguments;
  for (const std::wstring& argument : arguments) qtArguments << gui::ToQString(argument);

  MachineSession session;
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

  const std::int32_t exitCode = RunProgram(toolkit, options, session, [&toolkit](std::wstring_view problem) {
    std::cerr << "flox-gui: " << platform::WideToUtf8(problem) << '\n';
    toolkit.AddNotice(std::wstring(problem));
  });

  if (tour) {
    for (const QString& path : tour->Saved()) std::cout << path.toStdString() << '\n';
    if (tour->Failed()) std::cerr << "flox-gui: a screenshot could not be written\n";
  } else {
    toolkit.ShowPendingNotices();
  }
  return exitCode;
}
