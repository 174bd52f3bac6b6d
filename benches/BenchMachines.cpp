/*
 * Builds the JSON text of a simulated machine, loads it, and puts the whole program through a
 * silent run over it inside the calling process. The run works through process-wide services,
 * singletons and flags, so RunSilently installs the machine's services first and afterwards resets
 * what the run changed, which lets a benchmark call it repeatedly.
 */
#include "BenchMachines.h"

#include <filesystem>

#include "app/Application.h"
#include "app/FakeToolkit.h"
#include "app/ProcessState.h"
#include "discovery/DiskManager.h"
#include "firmware/SupportModelInfo.h"
#include "platform/Platform.h"

namespace flox::bench {

std::string QX211Machine(int drives, std::string_view timings) {
  std::string text = R"({"drives": [)";
  for (int number = 0; number < drives; ++number) {
    // Keeps serials distinct: drive 0 is BENCH1000, drive 3 is BENCH1003.
    const std::string serial = "BENCH" + std::to_string(1000 + number);
    // The object stays open here so that the timings can follow as one more member before the
    // brace.
    text += (number > 0 ? ", " : "") + std::string(R"({"number": )") + std::to_string(number) +
            R"(, "model": "Varnex QX211 SATA 256GB", "serial": ")" + serial +
            R"(", "firmware": "N1550X07", "sectors": 500118192, "form_factor": 3,)" +
            R"( "ppid_text": "KR0PN1234567890ABCDEA00 ")";
    if (!timings.empty()) text += ", " + std::string(timings);
    text += "}";
  }
  return text + "]}";
}

std::unique_ptr<platform::sim::SimMachine> LoadMachine(const std::string& json) {
  std::wstring error;
  return platform::sim::SimMachine::FromJsonText(json, error);
}

bool RunSilently(platform::sim::SimMachine& machine, std::wstring_view options) {
  const std::filesystem::path log = std::filesystem::temp_directory_path() / "flox-benchmark-log.txt";
  bool allUpdated = false;
  {
    // Declared first in the block and so destroyed last: the application and both singletons go
    // while these services are still installed.
    platform::ScopedServices installed({&machine.storage(), &machine.wmi(), nullptr, nullptr, &machine.concurrency()});
    testing::FakeToolkit toolkit;
    CFLOX_WindowsApp app(toolkit);
    std::wstring commandLine = L"/s /log=" + log.wstring();
    if (!options.empty()) commandLine += L" " + std::wstring(options);
    app.InitInstance(commandLine);
    allUpdated = app.ExitInstance() == kExitAllUpdated;
    CVarnexSupportModelInfo::DestroyInstance();
    CDiskManager::DestroyInstance();
  }
  SilentMode() = 0;
  ExitCode() = kExitNoneUpdated;
  // With an error code, a log that cannot be removed does not throw.
  std::error_code ignored;
  std::filesystem::remove(log, ignored);
  return allUpdated;
}

}  // namespace flox::bench
