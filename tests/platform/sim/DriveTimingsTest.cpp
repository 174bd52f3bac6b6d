// Drive latencies of the simulated machine: what each command costs on the calling
// thread's virtual clock, whatever route carries it, what a timeout costs instead, the
// times every command carries in the trace and the journal, and none with zero time.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <span>
#include <vector>

#include "platform/Resources.h"
#include "platform/TextCodec.h"
#include "platform/sim/WireRequests.h"
#include "support/SimMachineFixture.h"

namespace flox::testing {
namespace {

using platform::sim::AtaTraceEntry;
using platform::sim::TimeMode;

// Distinct figures, so that a command charged the wrong one shows.
constexpr const char* kMachine = R"({
  "drives": [
    {"number": 0, "model": "Varnex QX211 SATA 256GB", "serial": "TIMED", "firmware": "N1550X07",
     "sectors": 500118192, "form_factor": 3, "ppid_text": "KR0PN1234567890ABCDEA00 ",
     "timings": {"identify_ms": 3, "smart_ms": 5, "segment_ms": 54, "activation_ms": 4500, "standby_ms": 7,
                 "log_read_ms": 11, "log_write_ms": 13}},
    {"number": 1, "model": "Varnex QX211 SATA 256GB", "serial": "HANGS",
     "timings": {"identify_ms": 500}, "faults": {"timeout": ["0xEC"]}},
    {"number": 2, "model": "Varnex QX211 SATA 256GB", "serial": "UNTIMED"},
    {"number": 3, "nvme": {"model": "Varnex NVMe", "firmware": "1.0",
     "timings": {"identify_ms": 2, "smart_ms": 4, "segment_ms": 8, "activation_ms": 1600, "log_read_ms": 16,
                 "log_write_ms": 32}}}
  ],
  "scsi_ports": [{"port": 1, "drives": [
    {"sas_address": "5000c500a1b2c3d4", "model": "Varnex QX211 SATA 128GB", "serial": "MEMBER",
     "timings": {"identify_ms": 9}}]}]
})";

// The same address as the port member's "sas_address" in the JSON above, byte for byte; the two
// must change together.
const std::uint8_t kMember[8] = {0x50, 0x00, 0xC5, 0x00, 0xA1, 0xB2, 0xC3, 0xD4};

// In blocks of 512 bytes, so a full segment is 65536 bytes.
constexpr std::uint32_t kSegmentBlocks = 128;

// Runs on the test's own thread, whose virtual clock adds up the cost of the commands sent to
// every device of the machine. Tests therefore compare clock readings or running totals.
class DriveTimings : public ::testing::Test {
 protected:
  platform::sim::SimMachine& machine() { return fixture_.machine(); }
  std::uint64_t now() { return machine().clockMilliseconds(); }
  const std::vector<AtaTraceEntry>& trace(int drive) { return machine().Drive(drive)->trace(); }

  // Sends the 2.5-inch image to drive 0 in segments of 128 blocks; true when every one was taken.
  bool DownloadImage() {
    const std::span<const std::uint8_t> image = platform::BuiltInResources().FindResource(134, L"FWBinary");
    // Rounds up, so that a last partial block is still sent: 513 bytes make 2 blocks.
    const auto blocks = static_cast<std::uint32_t>((image.size() + 511) / 512);
    for (std::uint32_t offset = 0; offset < blocks; offset += kSegmentBlocks) {
      // The last segment carries only the blocks that remain, which may be fewer than 128.
      AtaCall call = DownloadCall(image.data(), image.size(), offset, std::min(kSegmentBlocks, blocks - offset));
      if (SendAta(fixture_.storage(), drive0_.get(), call).status != 0x50) return false;
    }
    return true;
  }

  SimMachineFixture fixture_ {kMachine};
  // Declared after the fixture, so that it opens once the storage exists and closes before the
  // storage goes away.
  OpenDevice drive0_ {fixture_.storage(), L"\\\\.\\PhysicalDrive0"};
};

TEST_F(DriveTimings, EachCommandCostsItsOwnFigureAnsweredOrRefusedAndNothingWithZeroTime) {
  std::vector<std::uint8_t> page(512, 0x20);
  // The figures come from drive 0 in the JSON. Refused commands cost as much as answered ones of
  // their kind, while a command the drive does not know costs nothing.
  const struct {
    const char* what;
    AtaCall call;
    std::uint64_t ms;
  } cases[] = {
      {"IDENTIFY", IdentifyCall(), 3},
      {"SMART READ DATA", SmartCall(0xD0), 5},
      {"SMART READ THRESHOLDS", SmartCall(0xD1), 5},
      {"READ LOG EXT", ReadLogCall(), 11},
      {"READ LOG EXT of a log the drive lacks (aborted)", ReadLogCall(0x30), 11},
      {"WRITE LOG EXT", WriteLogCall(page), 13},
      {"STANDBY IMMEDIATE", StandbyCall(), 7},
      {"a segment the drive refuses (no stand-in header)", DownloadCall(page.data(), page.size(), 0, 1), 54},
      {"a command the drive does not know", AtaCall {0x25, 0, 1, 0, 0, 0, 0x02, std::vector<std::uint8_t>(512)}, 0},
  };
  // Changing the mode does not set the clock back, so every case measures the difference from its
  // own start.
  for (const TimeMode mode : {TimeMode::Virtual, TimeMode::Zero}) {
    machine().SetTimeMode(mode);
    // A copy, because the call object also receives the answer; the second mode must start from
    // unused calls.
    for (auto c : cases) {
      SCOPED_TRACE(c.what);
      const std::uint64_t before = now();
      SendAta(fixture_.storage(), drive0_.get(), c.call);
      const std::uint64_t charged = mode == TimeMode::Zero ? 0 : c.ms;
      EXPECT_EQ(now() - before, charged);
      // With zero time the command is still traced, its start and end then being equal.
      EXPECT_EQ(trace(0).back().startMs, before);
      EXPECT_EQ(trace(0).back().endMs, before + charged);
    }
  }
}

TEST_F(DriveTimings, AWholeDownloadCostsEverySegmentAndTheActivationOnceOnTheLastOne) {
  ASSERT_TRUE(DownloadImage());
  EXPECT_EQ(machine().Drive(0)->firmwareRevision(), "N1550X08");
  // 38 * 54 + 4500 = 6552 ms: the activation is charged once, however many segments were sent.
  EXPECT_EQ(now(), 38u * 54 + 4500);
  // 38 segments of at most 128 blocks mean an image of 4737 to 4864 blocks. A built-in image
  // outside that range needs new figures here.
  ASSERT_EQ(trace(0).size(), 38u);
  std::uint64_t expectedStart = 0;
  for (std::size_t i = 0; i < trace(0).size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(trace(0)[i].startMs, expectedStart) << "each segment starts where the one before ended";
    // The last segment also carries the activation, 54 + 4500 = 4554 ms; the others cost 54.
    EXPECT_EQ(trace(0)[i].endMs - trace(0)[i].startMs, i + 1 < trace(0).size() ? 54u : 54u + 4500);
    expectedStart = trace(0)[i].endMs;
  }
}

TEST_F(DriveTimings, EveryRouteCostsTheDrivesFigureAndADriveWithoutTimingsNothing) {
  AtaCall overSat = IdentifyCall();
  auto request = SatRequest(overSat);
  ASSERT_TRUE(SendSat(fixture_.storage(), drive0_.get(), request).ok);
  EXPECT_EQ(now(), 3u);

  OpenDevice port(fixture_.storage(), L"\\\\.\\Scsi1:");
  auto frame = StpFrame(kMember, IdentifyCall(), 0x31);
  ASSERT_TRUE(SendOn(fixture_.storage(), frame, port).ok);
  // The clock runs on across devices: 3 ms for the SAT request to drive 0, then 9 for the port
  // member.
  EXPECT_EQ(now(), 3u + 9);
  // The member's trace uses the thread's clock too, so its first command ends at 12 and not at 9.
  EXPECT_EQ(machine().FindPort(1)->members()[0].drive->trace().back().endMs, 12u);

  OpenDevice untimed(fixture_.storage(), L"\\\\.\\PhysicalDrive2");
  AtaCall identify = IdentifyCall();
  ASSERT_EQ(SendAta(fixture_.storage(), untimed.get(), identify).status, 0x50);
  EXPECT_EQ(now(), 12u);
}

TEST_F(DriveTimings, ACommandThatNeverAnswersCostsTheTimeoutAndNotTheFigure) {
  OpenDevice hangs(fixture_.storage(), L"\\\\.\\PhysicalDrive1");
  AtaCall call = IdentifyCall();
  // The timeout is 7 seconds, chosen apart from the drive's 500 ms figure so that the two cannot
  // be confused.
  auto record = AtaRecord(call, 7);
  const auto io = fixture_.storage().DeviceIoControl(hangs.get(), platform::ioctl::kAtaPassThroughDirect, &record,
                                                     sizeof record, &record, sizeof record, nullptr);
  EXPECT_EQ(io.lastError, platform::win32::kSemTimeout);
  // Only the timeout is charged; adding the figure as well would give 7500.
  EXPECT_EQ(now(), 7000u);
  // A command that got no answer still leaves a trace entry, marked as not answered.
  ASSERT_EQ(trace(1).size(), 1u);
  EXPECT_FALSE(trace(1)[0].answered);
  EXPECT_EQ(trace(1)[0].startMs, 0u);
  EXPECT_EQ(trace(1)[0].endMs, 0u) << "the drive spent nothing; the timeout came after";
}

TEST_F(DriveTimings, AnNvmeControllerChargesItsAdminCommandsAndTheDriversFirmwareRequests) {
  platform::sim::SimNvmeController& nvme = *machine().FindDrive(3)->nvme;
  std::vector<std::uint8_t> data(4096);
  // Fills only the dwords that the cases need, and the rest stay zero. The status it returns is
  // ignored below, since a refused command must cost its time as well.
  const auto admin = [&](std::uint32_t opcode, std::uint32_t cdw10) {
    platform::sim::NvmeCommand command {};
    command[0] = opcode;
    command[1] = 1;
    command[10] = cdw10;
    return nvme.Admin(command, data);
  };
  // The order matters, because the checks after the loop find the driver's requests at trace
  // positions 7 and 8. In the log requests, the upper half of cdw10 is the count of dwords less
  // one: 127 asks for 128 dwords, or 512 bytes. The commit packs slot 1 and action 3 as 1 + 3 * 8
  // = 25.
  const struct {
    const char* what;
    std::function<void()> send;
    std::uint64_t ms;
  } cases[] = {
      {"Identify controller", [&] { admin(0x06, 1); }, 2},
      {"SMART / Health log", [&] { admin(0x02, 0x02 | 127u << 16); }, 4},
      {"firmware slot log", [&] { admin(0x02, 0x03 | 127u << 16); }, 16},
      {"Get Features (a read)", [&] { admin(0x0A, 0x0C); }, 16},
      {"Set Features (a write)", [&] { admin(0x09, 0x0C); }, 32},
      {"image download", [&] { admin(0x11, 1023); }, 8},
      {"firmware commit (refused: no image)", [&] { admin(0x10, 1 | 3u << 3); }, 1600},
      {"the driver's download request", [&] { nvme.DownloadPiece(0, std::span(data).first(4096)); }, 8},
      {"the driver's activate request", [&] { nvme.ActivateDownloaded(1); }, 1600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint64_t before = now();
    c.send();
    EXPECT_EQ(now() - before, c.ms);
    EXPECT_EQ(nvme.trace().back().startMs, before);
    EXPECT_EQ(nvme.trace().back().endMs, before + c.ms);
  }
  // Every case leaves exactly one entry, the driver's two requests included.
  EXPECT_EQ(nvme.trace().size(), std::size(cases));
  EXPECT_EQ(nvme.trace()[7].opcode, 0x11);
  // The driver's request is traced as if it were the admin command: 4096 bytes are 1024 dwords,
  // written as 1023.
  EXPECT_EQ(nvme.trace()[7].cdw10, 1023u);
  EXPECT_EQ(nvme.trace()[8].opcode, 0x10);
}

TEST_F(DriveTimings, TheJournalOfASavedMachineCarriesEachCommandsTimes) {
  AtaCall identify = IdentifyCall();
  SendAta(fixture_.storage(), drive0_.get(), identify);
  AtaCall standby = StandbyCall();
  SendAta(fixture_.storage(), drive0_.get(), standby);
  platform::sim::NvmeCommand command {};
  command[0] = 0x06;
  command[10] = 1;
  std::vector<std::uint8_t> data(4096);
  // Starts at 10 on the same clock, after IDENTIFY took 0 to 3 and STANDBY IMMEDIATE 3 to 10.
  machine().FindDrive(3)->nvme->Admin(command, data);

  // Passing true puts the journals into the saved text.
  const auto saved = nlohmann::json::parse(machine().ToJson(true));
  const auto& journal = saved["drives"][0]["journal"];
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0]["start_ms"], 0);
  EXPECT_EQ(journal[0]["end_ms"], 3);
  EXPECT_EQ(journal[1]["command"], "0xE0");
  EXPECT_EQ(journal[1]["start_ms"], 3);
  EXPECT_EQ(journal[1]["end_ms"], 10);
  // Compares the whole journal, so an extra entry or an extra key fails as well.
  EXPECT_EQ(saved["drives"][3]["nvme"]["journal"],
            nlohmann::json::parse(R"([{"opcode": "0x06", "cdw10": 1, "result": "ok", "start_ms": 10, "end_ms": 12}])"));

  std::wstring error;
  // The text read back contains the journals, so loading has to accept a machine saved with them.
  const auto reloaded = platform::sim::SimMachine::FromJsonText(machine().ToJson(true), error);
  ASSERT_NE(reloaded, nullptr) << platform::WideToUtf8(error);
  EXPECT_EQ(reloaded->Drive(0)->timings().activationMs, 4500u) << "the timings stay in the saved machine";
  EXPECT_EQ(reloaded->FindDrive(3)->nvme->timings().activationMs, 1600u);
}

}  // namespace
}  // namespace flox::testing
