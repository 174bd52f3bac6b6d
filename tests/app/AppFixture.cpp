/*
 * Describes simulated machines as JSON text and runs the main window against them. Drive objects
 * are joined into a machine text, from which Load makes the simulated services; StartUp then
 * creates and initialises the window. Afterwards tests read the result lines from the log and the
 * commands from a drive's trace. Silent mode and exit code outlive a test, so they are reset on
 * both sides of it.
 */
#include "app/AppFixture.h"

#include "app/DialogTemplates.h"
#include "app/ProcessState.h"
#include "discovery/DiskManager.h"
#include "firmware/SupportModelInfo.h"

namespace flox::testing {

// The number picks the letter after ABCD: 0 gives E, 1 gives F. With a three-character revision
// the text has 19 + 1 + 3 + 1 = 24 characters, the last a space.
std::string PpidText(int number, std::string_view revision) {
  return "KR0PN1234567890ABCD" + std::string(1, static_cast<char>('E' + number)) + std::string(revision) + " ";
}

std::wstring UpdatedPpid(int number) {
  const std::string text = PpidText(number, "A02");
  return std::wstring(text.begin(), text.end());
}

// Texts are inserted without escaping, so they must already be valid inside JSON strings. The
// number doubles as the SCSI bus, which keeps the addresses of differently numbered drives apart.
std::string DriveJson(const DriveText& drive) {
  std::string text = "{\"number\": " + std::to_string(drive.number) + ", \"model\": \"" + drive.model +
                     "\", \"serial\": \"" + drive.serial +
                     "\", \"firmware\": \"N1550X07\", \"sectors\": " + std::to_string(drive.sectors) +
                     ", \"form_factor\": " + std::to_string(drive.formFactor) +
                     ", \"scsi\": {\"port\": 0, \"bus\": " + std::to_string(drive.number) + "}";
  if (!drive.ppid.empty()) text += ", \"ppid_text\": \"" + drive.ppid + "\"";
  // The extra text is one or more complete JSON members without a leading comma.
  if (!drive.extra.empty()) text += ", " + drive.extra;
  return text + "}";
}

std::string MachineJson(const std::vector<DriveText>& drives) {
  std::string text = "{\"drives\": [";
  for (std::size_t i = 0; i < drives.size(); ++i) text += (i > 0 ? ", " : "") + DriveJson(drives[i]);
  return text + "]}";
}

std::string RaidMemberJson(std::string_view sasAddress, std::string_view serial, std::string_view extra) {
  std::string text = R"({"sas_address": ")" + std::string(sasAddress) +
                     R"(", "model": "Varnex QX211 SATA 128GB", "serial": ")" + std::string(serial) +
                     R"(", "firmware": "N1550X07", "sectors": 250069680, "form_factor": 3)";
  if (!extra.empty()) text += ", " + std::string(extra);
  return text + "}";
}

// Returns a bare member, without outer braces, that fits the extra text of a drive. Ids are
// position + 1, so a becomes the raw value of id 13 and b that of id 14; the others are 0.
std::string SmartWithVerdictValues(std::uint64_t a, std::uint64_t b) {
  std::string text = "\"smart\": {\"attributes\": [";
  for (int position = 0; position < 14; ++position) {
    const std::uint64_t raw = position == 12 ? a : position == 13 ? b : 0;
    text += (position > 0 ? ", " : "") + std::string("{\"id\": ") + std::to_string(position + 1) +
            ", \"flags\": 50, \"raw\": " + std::to_string(raw) + "}";
  }
  return text + "]}";
}

AppTest::AppTest() {
  SilentMode() = 0;
  ExitCode() = kExitNoneUpdated;
}

AppTest::~AppTest() {
  // The window goes first, while the singletons destroyed next still exist.
  window.reset();
  CVarnexSupportModelInfo::DestroyInstance();
  CDiskManager::DestroyInstance();
  SilentMode() = 0;
  ExitCode() = kExitNoneUpdated;
}

void AppTest::Load(const std::string& machineJson) { services_ = std::make_unique<SimulatedServices>(machineJson); }

void AppTest::StartUp(std::wstring_view options) {
  std::wstring commandLine = L"/log=" + log.path().wstring();
  if (!options.empty()) commandLine += L" " + std::wstring(options);
  window = std::make_unique<CFLOX_WindowsDlg>(toolkit, commandLine);
  window->OnInitDialog(toolkit.window);
}

std::vector<std::string> AppTest::ResultLines() {
  std::vector<std::string> lines;
  for (const std::string& line : log.Messages()) {
    if (line.starts_with("#")) lines.push_back(line);
  }
  return lines;
}

// The drive must exist in the loaded machine. The whole trace is counted, including whatever
// start-up sent.
int AppTest::CommandsSent(int driveNumber, std::uint8_t command) {
  int count = 0;
  for (const auto& entry : Machine().Drive(driveNumber)->trace()) {
    if (entry.registers.command == command) ++count;
  }
  return count;
}

}  // namespace flox::testing
