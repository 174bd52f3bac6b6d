// A whole silent run on a machine the input describes (a machine file), checked against
// what every run must keep to: the exit code matches the rows, no drive receives a write
// (DOWNLOAD MICROCODE, STANDBY IMMEDIATE, WRITE LOG EXT) unless its row was ticked, and no
// segment follows a failed one.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "../FuzzCheck.h"
#include "app/DriveList.h"
#include "app/FakeToolkit.h"
#include "app/Launch.h"
#include "app/ProcessState.h"
#include "discovery/DiskManager.h"
#include "disk/Disk.h"
#include "firmware/SupportModelInfo.h"
#include "platform/sim/SimulatedMachine.h"

namespace {

using flox::platform::sim::AtaTraceEntry;
using flox::platform::sim::SimSataDrive;

constexpr std::uint8_t kDownloadMicrocode = 0x92;
constexpr std::uint8_t kStandbyImmediate = 0xE0;
constexpr std::uint8_t kWriteLogExt = 0x3F;

bool IsWrite(const AtaTraceEntry& entry) {
  const std::uint8_t command = entry.registers.command;
  return command == kDownloadMicrocode || command == kStandbyImmediate || command == kWriteLogExt;
}

void CheckDrive(const SimSataDrive& drive, bool ticked) {
  bool segmentFailed = false;
  for (const AtaTraceEntry& entry : drive.trace()) {
    FUZZ_CHECK(ticked || !IsWrite(entry));
    if (entry.registers.command != kDownloadMicrocode) continue;
    FUZZ_CHECK(!segmentFailed);
    segmentFailed = !entry.answered || (entry.status & 0x01) != 0;
  }
}

bool StopsTheProcess(flox::platform::sim::SimMachine& machine) {
  for (int number = 0; number < 256; ++number) {
    if (const SimSataDrive* drive = machine.Drive(number); drive && drive->faults().stopProcessAtSegment != 0)
      return true;
    if (const auto* port = machine.FindPort(number)) {
      for (const auto& member : port->members()) {
        if (member.drive->faults().stopProcessAtSegment != 0) return true;
      }
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace flox;
  std::wstring error;
  auto machine =
      platform::sim::SimMachine::FromJsonText(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!machine) return 0;
  platform::sim::SimMachine& sim = *machine;
  if (StopsTheProcess(sim)) return 0;  // a test-only fault: it would stop the fuzzer itself

  SilentMode() = 0;
  ExitCode() = kExitNoneUpdated;
  testing::FakeToolkit toolkit;
  MachineSession session([&machine](const LaunchOptions&, std::wstring&) {
    return std::make_unique<platform::sim::SimulatedMachine>(std::move(machine), std::nullopt);
  });
  LaunchOptions options;
  options.CommandLine = L"/s /log=/dev/null";
  // The history has a fuzz target of its own; a record synced to disk for every input would
  // only slow this one down and fill a file beside it.
  options.NoHistory = true;
  const std::int32_t exitCode = RunProgram(toolkit, options, session, {});

  // Silent mode ticks every row the model table knows; the rows show the results.
  int succeeded = 0;
  int failed = 0;
  const int rows = toolkit.window.list.GetItemCount();
  for (int row = 0; row < rows; ++row) {
    const std::wstring status = toolkit.window.list.GetItemText(row, kColumnUpdate);
    succeeded += status == L"Success";
    failed += status == L"Fail";
  }
  FUZZ_CHECK(exitCode == (succeeded == 0 ? kExitNoneUpdated : failed == 0 ? kExitAllUpdated : kExitSomeUpdated));

  // A drive may be written only through a ticked row that carries its number.
  for (int number = 0; number < 256; ++number) {
    const SimSataDrive* drive = sim.Drive(number);
    if (drive == nullptr) continue;
    bool ticked = false;
    for (int row = 0; row < rows; ++row) {
      ticked = ticked || (toolkit.window.list.GetCheck(row) &&
                          toolkit.window.list.GetItemText(row, kColumnNo) == std::to_wstring(number));
    }
    CheckDrive(*drive, ticked);
  }

  CDiskManager::DestroyInstance();
  CVarnexSupportModelInfo::DestroyInstance();
  return 0;
}
