#pragma once
// A main window over a small simulated machine, driven through the fake toolkit: the log
// goes to a test file, the process-wide values start as a fresh process has them, and the
// singletons are gone again after each test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/FakeToolkit.h"
#include "app/MainWindow.h"
#include "platform/sim/SimMachine.h"
#include "support/SimulatedServices.h"
#include "support/TestLogFile.h"

namespace flox::testing {

// The PPID of drive number n with a revision: identifiers differ by drive ("...DE" for
// drive 0, "...DF" for drive 1...), so that a PPID on the wrong drive shows.
std::string PpidText(int number, std::string_view revision);

// A QX211 drive of a machine file: by default a 256 GB 2.5-inch drive with a PPID whose
// revision is A00. extra adds members ("faults", "smart", ...).
struct DriveText {
  DriveText(int number, std::string serial, std::string model = "Varnex QX211 SATA 256GB",
            std::uint64_t sectors = 500118192, int formFactor = 3)
      : number(number),
        serial(std::move(serial)),
        model(std::move(model)),
        sectors(sectors),
        formFactor(formFactor),
        ppid(PpidText(number, "A00")) {}

  int number;
  std::string serial;
  std::string model;
  std::uint64_t sectors;
  int formFactor;
  std::string ppid;  // empty: the drive has no PPID log
  std::string extra;
};

std::string DriveJson(const DriveText& drive);
std::string MachineJson(const std::vector<DriveText>& drives);

// A QX211 128 GB 2.5-inch member of a RAID set behind a SCSI port, as the port's "drives"
// list has it. extra adds members ("faults", "timings", ...).
std::string RaidMemberJson(std::string_view sasAddress, std::string_view serial, std::string_view extra = {});

// SMART attributes whose positions 12 and 13 carry the raw values the verdict weighs.
std::string SmartWithVerdictValues(std::uint64_t a, std::uint64_t b);

// The PPID a drive of DriveText reports after the run wrote revision A02.
std::wstring UpdatedPpid(int number);

class AppTest : public ::testing::Test {
 protected:
  AppTest();
  ~AppTest() override;

  void Load(const std::string& machineJson);
  // The start-up of the main window, as the toolkit runs it, with the log in the test file.
  void StartUp(std::wstring_view options = L"");
  platform::sim::SimMachine& Machine() { return services_->machine(); }
  // The run's result lines, without those the lower layers write about failures.
  std::vector<std::string> ResultLines();
  // Commands with this code that the drive received.
  int CommandsSent(int driveNumber, std::uint8_t command);

  FakeListView& List() { return toolkit.window.list; }
  std::wstring Cell(int row, int column) { return List().GetItemText(row, column); }

  TestLogFile log;
  FakeToolkit toolkit;
  std::unique_ptr<SimulatedServices> services_;
  std::unique_ptr<CFLOX_WindowsDlg> window;
};

}  // namespace flox::testing
