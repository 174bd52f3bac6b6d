// Capturing the drives of a Linux computer and replaying them: the scripted kernel takes
// exactly the reads the capture may send (any other call fails the test), and the
// simulated machine of the capture lists the rows the computer itself listed.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "FloxProgram.h"
#include "app/AppFixture.h"
#include "app/DriveList.h"
#include "discovery/IdentifyPageBuilder.h"
#include "machines/MachineCapture.h"
#include "platform/FileLock.h"
#include "platform/TextCodec.h"
#include "platform/linux/LinuxMachine.h"
#include "platform/sim/HexText.h"
#include "platform/sim/IdentifyPage.h"
#include "platform/sim/SimulatedMachine.h"
#include "support/ScriptedSystemCalls.h"

namespace flox {
namespace {

using platform::linux_::testing::kAnyBuffer;
using platform::linux_::testing::ScriptedSystemCalls;
using Page = std::vector<std::uint8_t>;

constexpr int kReadWrite = O_RDWR | O_NONBLOCK | O_CLOEXEC;
constexpr int kFd = 5;
// The disks of the workstation fixture in drive-number order; the QX211 is sdb, drive 0.
const char* const kOtherDisks[] = {"/dev/sda", "/dev/sdd",     "/dev/sde",      "/dev/sdf", "/dev/sdg",
                                   "/dev/sdc", "/dev/nvme2n1", "/dev/nvme10n1", "/dev/vda"};

// An ATA PASS-THROUGH(16) data-in command block of one 512-byte page.
std::vector<std::uint8_t> ReadBlock(std::uint8_t extend, std::uint8_t features, std::uint8_t lbaLow,
                                    std::uint8_t lbaMid, std::uint8_t lbaHigh, std::uint8_t command) {
  return {0x85,     static_cast<std::uint8_t>(0x08 | extend),
          0x0E,     0,
          features, 0,
          0x01,     0,
          lbaLow,   0,
          lbaMid,   0,
          lbaHigh,  0x40,
          command,  0};
}

Page Identify() {
  const auto page = testing::IdentifyPageBuilder()
                        .Model("Varnex QX211 SATA 256GB")
                        .Serial("VX2110000100")
                        .Firmware("N1550X07")
                        .Sectors(500118192)
                        .FormFactor(3)
                        .Bytes(216, {0x50, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07})  // world wide name
                        .Page();
  platform::sim::SectorPage sealed {};
  std::copy(page.begin(), page.end(), sealed.begin());
  platform::sim::SealIdentifyChecksum(sealed);
  return Page(sealed.begin(), sealed.end());
}

Page Filled(std::uint8_t first) {
  Page page(512);
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(first + i);
  return page;
}

// "KR0PN1234567890ABCDEA00 " as the drive keeps it, the bytes of each word exchanged.
Page PpidLog() {
  platform::sim::SectorPage page {};
  platform::sim::WriteAtaString(page, 0, 24, "KR0PN1234567890ABCDEA00 ");
  return Page(page.begin(), page.end());
}

void ExpectRead(ScriptedSystemCalls& calls, std::vector<std::uint8_t> block, Page answer) {
  calls.ExpectOpen("/dev/sdb", kReadWrite, kFd);
  calls.ExpectSgIo(kFd, {SG_DXFER_FROM_DEV, std::move(block), 512, kAnyBuffer, 10'000, 32},
                   {0, 0, 0, 0, 0, {}, std::move(answer)});
  calls.ExpectClose(kFd);
}

// What the capture may send: IDENTIFY, the two SMART reads and the PPID log read of the
// drive that answers; the others are gone when it opens them.
void ExpectCapture(ScriptedSystemCalls& calls) {
  ExpectRead(calls, ReadBlock(0, 0, 0, 0, 0, 0xEC), Identify());
  ExpectRead(calls, ReadBlock(0, 0xD0, 0, 0x4F, 0xC2, 0xB0), Filled(1));
  ExpectRead(calls, ReadBlock(0, 0xD1, 0, 0x4F, 0xC2, 0xB0), Filled(2));
  ExpectRead(calls, ReadBlock(1, 0, 0x9A, 0, 0, 0x2F), PpidLog());
  for (const char* node : kOtherDisks) calls.ExpectOpen(node, kReadWrite, -ENXIO);
}

// The rows the start-up shows on the scripted computer itself: the scan's probes and
// IDENTIFY, then the PPID read of the list.
void ExpectStartUp(ScriptedSystemCalls& calls) {
  for (int open = 0; open < 2; ++open) {
    calls.ExpectOpen("/dev/sdb", kReadWrite, kFd);
    calls.ExpectClose(kFd);
  }
  ExpectRead(calls, ReadBlock(0, 0, 0, 0, 0, 0xEC), Identify());
  for (const char* node : kOtherDisks) calls.ExpectOpen(node, kReadWrite, -ENXIO);
  ExpectRead(calls, ReadBlock(1, 0, 0x9A, 0, 0, 0x2F), PpidLog());
}

class Capture : public testing::AppTest {
 protected:
  std::vector<std::vector<std::wstring>> Rows() {
    std::vector<std::vector<std::wstring>> rows;
    for (int row = 0; row < List().GetItemCount(); ++row) {
      std::vector<std::wstring> cells;
      for (int column = kColumnNo; column <= kColumnHealth; ++column) cells.push_back(Cell(row, column));
      rows.push_back(cells);
    }
    return rows;
  }

  // Starts the main window on the simulated machine of a machine file, as --simulate does.
  void Replay(const std::string& text) {
    std::wstring error;
    std::unique_ptr<platform::sim::SimMachine> parts = platform::sim::SimMachine::FromJsonText(text, error);
    ASSERT_TRUE(parts) << platform::WideToUtf8(error);
    replayed_ = std::make_unique<platform::sim::SimulatedMachine>(std::move(parts), std::nullopt);
    installed_.emplace(replayed_->MachineServices());
    StartUp();
  }

  std::string Captured(bool anonymize) {
    ScriptedSystemCalls calls("workstation");
    platform::linux_::LinuxMachine machine(calls);
    ExpectCapture(calls);
    return machines::CaptureMachineText(machine, anonymize);
  }

 private:
  std::unique_ptr<platform::sim::SimulatedMachine> replayed_;
  std::optional<platform::ScopedServices> installed_;
};

TEST_F(Capture, ReplayedWithTheSimulatorTheCaptureListsTheRowsTheComputerListed) {
  std::vector<std::vector<std::wstring>> onTheComputer;
  {
    ScriptedSystemCalls calls("workstation");
    platform::linux_::LinuxMachine machine(calls);
    platform::ScopedServices installed(machine.MachineServices());
    ExpectStartUp(calls);
    StartUp();
    onTheComputer = Rows();
    window.reset();
  }
  ASSERT_EQ(onTheComputer.size(), 1u);
  EXPECT_EQ(onTheComputer[0][kColumnVolume - kColumnNo], L"/,/boot/efi");
  EXPECT_EQ(onTheComputer[0][kColumnPpid - kColumnNo], L"KR0PN1234567890ABCDEA00 ");

  const std::string text = Captured(false);
  const nlohmann::json json = nlohmann::json::parse(text);
  EXPECT_EQ(json["drives"].size(), 10u);
  EXPECT_EQ(json["drives"][0]["comment"], "/dev/sdb");
  EXPECT_EQ(json["drives"][0]["smart"]["data_hex"], platform::sim::FormatHex(Filled(1)));
  EXPECT_EQ(json["drives"][0]["smart"]["thresholds_hex"], platform::sim::FormatHex(Filled(2)));
  EXPECT_EQ(json["drives"][0]["identify"]["hex"], platform::sim::FormatHex(Identify()));
  EXPECT_EQ(json["drives"][1], (nlohmann::json {{"number", 1}, {"comment", "/dev/sda"}, {"present", false}}));

  Replay(text);
  EXPECT_EQ(Rows(), onTheComputer);
}

TEST_F(Capture, AnonymizedTheDrivesKeepTheirModelRevisionAndPpidRevisionButNotWhatNamesThem) {
  const nlohmann::json json = nlohmann::json::parse(Captured(true));
  const auto identify = platform::sim::ParseHex(json["drives"][0]["identify"]["hex"].get<std::string>());
  ASSERT_TRUE(identify && identify->size() == 512);
  platform::sim::SectorPage page {};
  std::copy(identify->begin(), identify->end(), page.begin());
  EXPECT_EQ(platform::sim::ReadAtaString(page, platform::sim::kIdentifySerialOffset, 20), "ANONSN000000        ");
  EXPECT_EQ(platform::sim::ReadAtaString(page, platform::sim::kIdentifyModelOffset, 23), "Varnex QX211 SATA 256GB");
  EXPECT_TRUE(platform::sim::HasValidIdentifyChecksum(page));
  EXPECT_TRUE(std::all_of(page.begin() + 216, page.begin() + 224, [](std::uint8_t byte) { return byte == 0; }));

  Replay(json.dump());
  ASSERT_EQ(List().GetItemCount(), 1);
  EXPECT_EQ(Cell(0, kColumnSerial), L"ANONSN000000");
  EXPECT_EQ(Cell(0, kColumnPpid), L"ANONPPID000000000000A00 ");
  EXPECT_EQ(Cell(0, kColumnFw), L"N1550X07");
}

// The capture holds the drives' lock like every program that sends commands: while another
// copy holds it (perhaps between two DOWNLOAD MICROCODE segments) the scripted kernel
// receives no call at all, and no file is written.
TEST(CaptureLock, ACaptureWhileAnotherCopyHoldsTheDrivesSendsNothingAndFails) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("flox-capture-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::wstring lockPath = (folder / "flox.lock").wstring();
  platform::FileLock run;
  ASSERT_EQ(run.Acquire(lockPath), platform::FileLock::Outcome::Held);

  ScriptedSystemCalls calls("workstation");
  platform::linux_::LinuxMachine machine(calls, lockPath);
  LaunchOptions options;
  options.CaptureMachineFile = (folder / "captured.json").wstring();
  options.CommandLine = L"/log=" + (folder / "capture.txt").wstring();
  std::wstring error;
  std::wstring warning;
  EXPECT_FALSE(machines::CaptureMachine(machine, options, error, warning));
  EXPECT_EQ(error,
            L"Another copy of the update tool is working on these drives. Wait until it has finished, "
            L"then start it again.");
  EXPECT_FALSE(std::filesystem::exists(folder / "captured.json"));
  EXPECT_NE(testing::ReadFile(folder / "capture.txt").find("Another copy of the update tool"), std::string::npos);
  std::filesystem::remove_all(folder);
}

// The capture writes its machine file by the rule of every whole file: a link to another
// file or to nothing, a FIFO nobody reads or a full disk is refused without a hang, the
// reason goes to the caller (standard error) and to the log, and nothing is written
// anywhere else.
TEST(CaptureFile, AMachineFileThatIsNotAFileIsRefusedAndLogged) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("flox-capture-file-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "victim") << "keep";
  fs::create_symlink(folder / "victim", folder / "link-to-file");
  fs::create_symlink(folder / "made", folder / "link-to-nothing");
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  for (const fs::path& target :
       {folder / "link-to-file", folder / "link-to-nothing", folder / "fifo", fs::path("/dev/full")}) {
    SCOPED_TRACE(target.string());
    ScriptedSystemCalls calls("no-disks");
    platform::linux_::LinuxMachine machine(calls, (folder / "flox.lock").wstring());
    LaunchOptions options;
    options.CaptureMachineFile = target.wstring();
    options.CommandLine = L"/log=" + (folder / "capture.txt").wstring();
    std::wstring error;
    std::wstring warning;
    EXPECT_FALSE(machines::CaptureMachine(machine, options, error, warning));
    EXPECT_EQ(error, L"the machine file cannot be written: " + target.wstring());
    EXPECT_NE(testing::ReadFile(folder / "capture.txt")
                  .find("[ERROR] the machine file cannot be written: " + target.string()),
              std::string::npos);
  }
  EXPECT_EQ(testing::ReadFile(folder / "victim"), "keep");
  EXPECT_FALSE(fs::exists(folder / "made"));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace flox
