// The simulated storage stack called from several threads at once, one drive each, as an
// update of several drives side by side calls it: every thread gets its own drive's
// answers, its own last error and its own virtual time, and every drive's trace holds
// exactly what its thread sent, in order.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/SimStorageStack.h"
#include "platform/sim/WireRequests.h"
#include "support/SimMachineFixture.h"

namespace flox::testing {
namespace {

namespace win32 = platform::win32;

// Figures differ between the timed drives, so time charged to the wrong thread shows up in the
// totals. Drive 4 exists but refuses to open, and number 9 is left out so that opening it finds
// nothing.
constexpr const char* kMachine = R"({
  "drives": [
    {"number": 0, "model": "Varnex QX211 SATA 256GB", "serial": "ZERO", "ppid_text": "PPID0",
     "timings": {"identify_ms": 1, "log_read_ms": 2, "log_write_ms": 3}},
    {"number": 1, "model": "Varnex QX211 SATA 512GB", "serial": "ONE", "ppid_text": "PPID1",
     "timings": {"identify_ms": 5, "log_read_ms": 7, "log_write_ms": 11}},
    {"number": 2, "routes": ["sat"], "model": "Varnex QX211 SATA 1TB", "serial": "TWO", "ppid_text": "PPID2",
     "timings": {"identify_ms": 13}},
    {"number": 3, "routes": ["sat"], "model": "Varnex QX211 SATA 128GB", "serial": "THREE", "ppid_text": "PPID3"},
    {"number": 4, "faults": {"open": true}},
    {"number": 6, "nvme": {"model": "Varnex NVMe SIX", "timings": {"identify_ms": 17}}}
  ],
  "scsi_ports": [{"port": 5, "drives": [
    {"sas_address": "5000c500a1b2c3d4", "serial": "MEMBER0", "timings": {"identify_ms": 19}},
    {"sas_address": "5000c500a1b2c3d5", "serial": "MEMBER1"}]}]
})";

constexpr int kRounds = 150;
// Drives 0 to 3; the number also serves as the index of the thread's clock slot.
constexpr int kSataDrives = 4;

// Holds one worker per kind of device, each meant to run on a thread of its own against the one
// shared machine. An ASSERT that fails in a worker ends that worker only, and its clock slot then
// stays 0.
class ConcurrentCalls : public ::testing::Test {
 protected:
  platform::IStorageStack& stack() { return fixture_.storage(); }
  platform::sim::SimMachine& machine() { return fixture_.machine(); }

  // One SATA drive's thread: IDENTIFY, a PPID page of its own written and read back, and
  // a failed open whose error must be this thread's.
  void WorkOnDrive(int number, std::uint64_t& clock) {
    const std::wstring path = L"\\\\.\\PhysicalDrive" + std::to_wstring(number);
    const bool sat = number >= 2;
    // Hides the route from the loop below: drives 0 and 1 take ATA requests, drives 2 and 3 only
    // SAT ones. Over SAT the drive's status is the last byte of the 22-byte sense, index 21.
    const auto send = [&](const OpenDevice& device, AtaCall& call) {
      if (!sat) return SendAta(stack(), device.get(), call).status == 0x50;
      auto request = SatRequest(call);
      return SendSat(stack(), device.get(), request).ok && request.Sense[21] == 0x50;
    };
    const platform::sim::SectorPage expected = machine().Drive(number)->identify();
    for (int round = 0; round < kRounds; ++round) {
      // Opened anew each round and closed at the end of the round, so opening and closing also run
      // concurrently with the other threads' requests.
      OpenDevice device(stack(), path);
      ASSERT_TRUE(device.valid());
      AtaCall identify = IdentifyCall();
      ASSERT_TRUE(send(device, identify));
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), identify.data.begin())) << "drive " << number;

      // The upper half of the byte is the drive and the lower half the round: drive 3 in round 17
      // writes 3 * 16 + 1 = 49. A page from another drive or from the round before would therefore
      // differ.
      std::vector<std::uint8_t> page(512, static_cast<std::uint8_t>(number * 16 + round % 16));
      AtaCall write = WriteLogCall(page);
      ASSERT_TRUE(send(device, write));
      AtaCall read = ReadLogCall();
      ASSERT_TRUE(send(device, read));
      ASSERT_EQ(read.data, page) << "drive " << number << " round " << round;

      // Odd drives try a drive that refuses, even ones a drive that is not there.
      const bool refuses = number % 2 == 1;
      EXPECT_EQ(stack().Open(refuses ? L"\\\\.\\PhysicalDrive4" : L"\\\\.\\PhysicalDrive9", platform::Access::ReadWrite,
                             false),
                platform::kInvalidHandle);
      // The two expected errors differ between odd and even drives, so an error left by a thread
      // of the other kind would be noticed.
      ASSERT_EQ(stack().LastError(), refuses ? win32::kAccessDenied : win32::kFileNotFound);
    }
    // Virtual time belongs to the calling thread, so it has to be read here, before the thread
    // ends.
    clock = machine().clockMilliseconds();
  }

  // One RAID member's thread: IDENTIFY through the port by its SAS address.
  void WorkOnMember(std::size_t index, std::uint64_t& clock) {
    const platform::sim::CsmiMember& member = machine().FindPort(5)->members()[index];
    std::uint8_t address[8];
    std::copy(member.sasAddress.begin(), member.sasAddress.end(), address);
    const platform::sim::SectorPage expected = member.drive->identify();
    // One handle serves all rounds. Both member threads open this same port, and the SAS address
    // in each frame selects the drive.
    OpenDevice port(stack(), L"\\\\.\\Scsi5:");
    for (int round = 0; round < kRounds; ++round) {
      auto frame = StpFrame(address, IdentifyCall(), 0x31);
      ASSERT_TRUE(SendOn(stack(), frame, port).ok);
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), frame.begin() + platform::wire::kCsmiStpDataOffset));
    }
    clock = machine().clockMilliseconds();
  }

  // Calls the controller directly instead of going through the stack, so this thread opens no
  // handle.
  void WorkOnNvme(std::uint64_t& clock) {
    platform::sim::SimNvmeController& nvme = *machine().FindDrive(6)->nvme;
    std::vector<std::uint8_t> data(4096);
    platform::sim::NvmeCommand command {};
    command[0] = 0x06;
    command[10] = 1;
    for (int round = 0; round < kRounds; ++round) {
      ASSERT_EQ(nvme.Admin(command, data).status, 0);
      // The model name starts at byte 24 of the answer, and its 15 characters end before byte 39.
      ASSERT_EQ(std::string(data.begin() + 24, data.begin() + 39), "Varnex NVMe SIX");
    }
    clock = machine().clockMilliseconds();
  }

  SimMachineFixture fixture_ {kMachine};
};

TEST_F(ConcurrentCalls, DrivesOnDifferentThreadsEachGetTheirOwnAnswersErrorsAndTime) {
  // Slots 0 to 3 are the SATA drives, 4 and 5 the RAID members, 6 the NVMe drive. Each thread
  // writes only its own slot and the slots are read after the joins, so no lock is needed.
  std::array<std::uint64_t, kSataDrives + 3> clocks {};
  std::vector<std::thread> threads;
  for (int number = 0; number < kSataDrives; ++number) {
    // The number is captured by value because the loop changes it while the thread runs.
    threads.emplace_back([this, number, &clocks] { WorkOnDrive(number, clocks[number]); });
  }
  threads.emplace_back([this, &clocks] { WorkOnMember(0, clocks[kSataDrives]); });
  threads.emplace_back([this, &clocks] { WorkOnMember(1, clocks[kSataDrives + 1]); });
  threads.emplace_back([this, &clocks] { WorkOnNvme(clocks[kSataDrives + 2]); });
  for (auto& thread : threads) thread.join();

  // Each thread's time is what its own drive spent.
  const std::array<std::uint64_t, kSataDrives + 3> spent = {
      kRounds * (1 + 2 + 3), kRounds * (5 + 7 + 11), kRounds * 13, 0, kRounds * 19, 0, kRounds * 17};
  // Drive 0 spends 150 * (1 + 2 + 3) = 900 ms. Drive 2 has a figure for IDENTIFY alone, so its log
  // commands are free and it spends 150 * 13 = 1950. The failed opens add nothing.
  EXPECT_EQ(clocks, spent);
  EXPECT_EQ(machine().clockMilliseconds(), 0u) << "the main thread spent nothing";

  for (int number = 0; number < kSataDrives; ++number) {
    SCOPED_TRACE(number);
    const auto& trace = machine().Drive(number)->trace();
    // Three commands a round make 450 entries; opening and closing leave none.
    ASSERT_EQ(trace.size(), 3u * kRounds);
    for (std::size_t i = 0; i < trace.size(); ++i) {
      EXPECT_EQ(trace[i].registers.command, (std::array<std::uint8_t, 3> {0xEC, 0x3F, 0x2F})[i % 3]);
      EXPECT_EQ(trace[i].status, 0x50);
      if (i > 0) {
        // No gap is allowed, because only this drive's commands move its thread's clock.
        EXPECT_EQ(trace[i].startMs, trace[i - 1].endMs);
      }
    }
  }
  for (const auto& member : machine().FindPort(5)->members()) EXPECT_EQ(member.drive->trace().size(), 1u * kRounds);
  EXPECT_EQ(machine().FindDrive(6)->nvme->trace().size(), 1u * kRounds);
  EXPECT_EQ(static_cast<platform::sim::SimStorageStack&>(stack()).openHandleCount(), 0u);
}

}  // namespace
}  // namespace flox::testing
