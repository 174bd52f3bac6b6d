// A restart of the simulated machine: the image a drive took for the restart starts (or,
// on a drive that reverts, fails and the old one comes back), power cycles are counted,
// and a saved machine carries the waiting image across runs.
#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <vector>

#include "platform/Resources.h"
#include "platform/TextCodec.h"
#include "platform/sim/SmartPages.h"
#include "platform/sim/StandInFirmware.h"
#include "platform/sim/WireRequests.h"
#include "support/SimMachineFixture.h"

namespace flox::testing {
namespace {

using platform::sim::SimMachine;
using platform::sim::SimNvmeController;

// Drive 0 takes its new image for the restart; drive 1 too, but that image fails at boot.
constexpr const char* kSataMachine = R"({
  "drives": [
    {"number": 0, "model": "Varnex QX211 SATA 512GB", "serial": "WAITS", "firmware": "N1550X07",
     "sectors": 1000215216, "form_factor": 7, "faults": {"activation_deferred": true},
     "smart": {"attributes": [{"id": 9, "raw": 1200}, {"id": 12, "raw": 5}]}},
    {"number": 1, "model": "Varnex QX211 SATA 512GB", "serial": "REVERTS", "firmware": "N1550X07",
     "sectors": 1000215216, "form_factor": 7,
     "faults": {"activation_deferred": true, "reverts_on_restart": true},
     "smart": {"attributes": [{"id": 12, "raw": 40}]}}
  ]
})";

// An ASSERT cannot be used in a function that returns a value, so a failed load is reported here
// and null is handed back. Callers check for null before they use the machine.
std::unique_ptr<SimMachine> Load(std::string_view text) {
  std::wstring error;
  auto machine = SimMachine::FromJsonText(text, error);
  EXPECT_NE(machine, nullptr) << platform::WideToUtf8(error);
  return machine;
}

// The M.2 stand-in image, in segments of 128 blocks; true when the drive took them all.
bool Update(SimMachineFixture& fixture, const std::wstring& path) {
  const std::span<const std::uint8_t> image = platform::BuiltInResources().FindResource(136, L"FWBinary");
  OpenDevice device(fixture.storage(), path);
  // Rounds up to whole blocks; the image's 1458688 bytes give 2849, sent as 22 segments of 128 and
  // one of 33.
  const auto blocks = static_cast<std::uint32_t>((image.size() + 511) / 512);
  for (std::uint32_t offset = 0; offset < blocks; offset += 128) {
    AtaCall call = DownloadCall(image.data(), image.size(), offset, std::min<std::uint32_t>(128, blocks - offset));
    const AtaAnswer answer = SendAta(fixture.storage(), device.get(), call);
    // Stops at the first refusal. On a drive with deferred activation the last segment must be
    // answered with 0x50 too, although the old revision goes on running.
    if (!answer.io.ok || answer.status != 0x50) return false;
  }
  return true;
}

std::uint64_t PowerCycles(SimMachine& machine, int drive) {
  // A drive without attribute 12 reads as 0. The expected counts in this file's tests are above 0,
  // so a lost attribute cannot pass for a right one.
  return platform::sim::RawValue(machine.Drive(drive)->smart(), 12).value_or(0);
}

TEST(MachineRestart, SataImageWaitsAcrossASaveThenStartsOrRevertsAtTheRestart) {
  SimMachineFixture fixture(kSataMachine);
  ASSERT_TRUE(Update(fixture, L"\\\\.\\PhysicalDrive0"));
  ASSERT_TRUE(Update(fixture, L"\\\\.\\PhysicalDrive1"));
  // The revision is taken from the drive rather than written out here, and the next check makes
  // sure that it differs from the old one. If they were equal, the checks after the restart could
  // not tell whether the image had started.
  const std::string newRevision = *fixture.machine().Drive(0)->pendingFirmware();
  ASSERT_NE(newRevision, "N1550X07");
  // Nothing differs yet between the drive that will start its image and the one that will revert.
  for (int drive : {0, 1}) {
    EXPECT_EQ(fixture.machine().Drive(drive)->firmwareRevision(), "N1550X07") << "before the restart";
  }

  // The saved machine keeps the waiting image; the next program restarts that one.
  const std::string saved = fixture.machine().ToJson();
  EXPECT_NE(saved.find("\"pending_firmware\": \"" + newRevision + "\""), std::string::npos) << saved;
  // Built from the text alone, so whatever the restart needs, the waiting image and the revert
  // setting included, must have been saved.
  auto next = Load(saved);
  ASSERT_NE(next, nullptr);
  next->Restart();

  EXPECT_EQ(next->Drive(0)->firmwareRevision(), newRevision);
  EXPECT_EQ(next->Drive(1)->firmwareRevision(), "N1550X07");
  // The waiting image is cleared on both drives. A failed image is given up and not tried again at
  // the next restart.
  for (int drive : {0, 1}) EXPECT_FALSE(next->Drive(drive)->pendingFirmware());
  // The counts go from 5 to 6 and from 40 to 41: a drive that falls back to its old image has been
  // through one power cycle like the other.
  EXPECT_EQ(PowerCycles(*next, 0), 6u);
  EXPECT_EQ(PowerCycles(*next, 1), 41u);
  EXPECT_EQ(platform::sim::RawValue(next->Drive(0)->smart(), 9), 1200u) << "a restart takes no hour";

  // Saved again: the counts stay risen and nothing waits any more.
  auto after = Load(next->ToJson());
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->Drive(0)->firmwareRevision(), newRevision);
  EXPECT_EQ(PowerCycles(*after, 0), 6u);
  // With nothing waiting the key is left out altogether, not written with an empty value.
  EXPECT_EQ(after->ToJson().find("pending_firmware"), std::string::npos);

  // A second restart with nothing waiting changes only the count.
  after->Restart();
  EXPECT_EQ(after->Drive(0)->firmwareRevision(), newRevision);
  EXPECT_EQ(PowerCycles(*after, 0), 7u);
}

TEST(MachineRestart, CountingUpARecordedPageKeepsItsChecksumValid) {
  platform::sim::SmartSettings smart;
  // The raw value is 48 bits of ones, the largest that six bytes hold, so the next count has to
  // carry through every byte.
  smart.attributes = {{.id = 12, .raw = 0xFFFFFFFFFFFF}};
  smart.dataPage = platform::sim::BuildSmartDataPage(smart);
  // Leaves the page as the one place that holds attribute 12, so both calls below must work on the
  // page's bytes.
  smart.attributes.clear();
  ASSERT_TRUE(platform::sim::CountUp(smart, 12));
  EXPECT_EQ(platform::sim::RawValue(smart, 12), 0u) << "six raw bytes wrap";
  // Adds in eight bits, so the sum wraps at 256 and a valid page gives 0. Six bytes going from FF
  // to 00 take 1530 off the sum, which is 250 modulo 256, so a page with its old checksum would
  // fail.
  std::uint8_t sum = 0;
  for (std::uint8_t byte : *smart.dataPage) sum = static_cast<std::uint8_t>(sum + byte);
  EXPECT_EQ(sum, 0);
  EXPECT_FALSE(platform::sim::CountUp(smart, 9)) << "a drive without the attribute counts nothing";
}

// A stand-in image of this revision, as a controller takes it (the CRC is not checked).
std::vector<std::uint8_t> NvmeImage(const char (&revision)[9]) {
  std::vector<std::uint8_t> image(4096, 0xA5);
  // Starts zeroed, so the fields not set below, the checksum among them, stay 0.
  platform::sim::StandInFirmwareHeader header {};
  std::memcpy(header.Magic, platform::sim::kStandInMagic, sizeof header.Magic);
  std::memcpy(header.Revision, revision, sizeof header.Revision);
  header.ImageLength = static_cast<std::uint32_t>(image.size());
  std::memcpy(image.data(), &header, sizeof header);
  return image;
}

// The revision Identify controller reports (bytes 64-71).
std::string IdentifyRevision(SimNvmeController& controller) {
  std::vector<std::uint8_t> data(4096);
  platform::sim::NvmeCommand identify {};
  // Opcode 0x06 is Identify, and the value 1 in dword 10 asks for the controller's own data, not
  // that of a namespace.
  identify[0] = 0x06;
  identify[10] = 1;
  EXPECT_EQ(controller.Admin(identify, data).status, 0);
  std::string revision(data.begin() + 64, data.begin() + 72);
  // Trims the padding spaces. If the field were all spaces, the search would give npos, adding 1
  // would wrap to 0, and the result would be an empty string.
  return revision.erase(revision.find_last_not_of(' ') + 1);
}

TEST(MachineRestart, NvmeSlotsStartByTheirCommitActionAtTheReset) {
  struct Case {
    const char* name;
    bool withoutReset;  // activate_without_reset
    // Slot 0 leaves the choice to the controller. The cases that use it expect slot 1 afterwards,
    // the slot a new controller runs from.
    std::uint8_t slot;  // 0: the active slot
    std::uint8_t action;
    bool reverts;
    const char* beforeReset;  // what Identify reports after the commit
    const char* afterReset;
    int activeSlotAfter;
  };
  // The pairs differ in one setting at a time. Action 3 into slot 2 takes effect at once or waits
  // for the reset, depending on withoutReset; action 0 shows after the reset when it wrote the
  // running slot, and has no visible effect when it wrote another one.
  const Case cases[] = {
      {"replace and activate at once", true, 2, 3, false, "NEW00001", "NEW00001", 2},
      {"replace and activate, reset needed", false, 2, 3, false, "OLD00001", "NEW00001", 2},
      {"activate at the next reset", true, 2, 1, false, "OLD00001", "NEW00001", 2},
      {"into the running slot, at the next reset", true, 0, 1, false, "OLD00001", "NEW00001", 1},
      {"replace only: the running slot's new image starts", true, 0, 0, false, "OLD00001", "NEW00001", 1},
      {"replace only, another slot: nothing starts", true, 2, 0, false, "OLD00001", "OLD00001", 1},
      {"at the next reset, reverts", true, 2, 1, true, "OLD00001", "OLD00001", 1},
      {"into the running slot, reverts", false, 0, 3, true, "OLD00001", "OLD00001", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::sim::NvmeControllerSetup setup;
    setup.firmware = "OLD00001";
    setup.activatesWithoutReset = c.withoutReset;
    setup.revertsOnReset = c.reverts;
    setup.smart.powerCycles = 9;
    SimNvmeController controller(setup);
    const std::vector<std::uint8_t> image = NvmeImage("NEW00001");
    ASSERT_EQ(controller.DownloadPiece(0, image), 0);
    platform::sim::NvmeCommand commit {};
    commit[0] = 0x10;
    // The slot is in the low three bits and the action in the three above: slot 2 with action 3
    // gives 2 + 24 = 26. The shift binds tighter than the OR, so no brackets are needed.
    commit[10] = c.slot | std::uint32_t {c.action} << 3;
    controller.Admin(commit, {});
    // The status of the commit is not looked at; what the controller reports here shows its
    // effect.
    EXPECT_EQ(IdentifyRevision(controller), c.beforeReset);

    controller.Reset();
    EXPECT_EQ(IdentifyRevision(controller), c.afterReset);
    // A reverted image must also leave the active slot where it was, so the case that tried slot 2
    // ends in slot 1.
    EXPECT_EQ(controller.activeSlot(), c.activeSlotAfter);
    // From 9 to 10 in every case, whether an image started, reverted or was not there to start.
    EXPECT_EQ(controller.powerCycles(), 10u);
    EXPECT_FALSE(controller.imageAfterReset()) << "nothing waits after the reset";
  }
}

TEST(MachineRestart, NvmeImageWaitingForTheResetSurvivesASave) {
  auto machine = Load(R"({"drives": [{"number": 3, "nvme": {"model": "Varnex QP411", "firmware": "OLD00001",
      "activate_without_reset": false, "smart": {"power_cycles": 2}}}]})");
  ASSERT_NE(machine, nullptr);
  // Refers into the machine, so the machine must stay alive while this is used.
  SimNvmeController& controller = *machine->FindDrive(3)->nvme;
  ASSERT_EQ(controller.DownloadPiece(0, NvmeImage("NEW00001")), 0);
  controller.ActivateDownloaded(2);

  const std::string saved = machine->ToJson();
  // The running revision and the waiting one are saved side by side, the latter with its slot,
  // because the reset changes both the revision and the active slot.
  EXPECT_NE(saved.find(R"("firmware": "OLD00001")"), std::string::npos) << saved;
  EXPECT_NE(saved.find(R"("after_reset": {"slot": 2, "firmware": "NEW00001"})"), std::string::npos) << saved;
  auto next = Load(saved);
  ASSERT_NE(next, nullptr);
  // Loading is not a restart: the old revision still runs until Restart is called.
  EXPECT_EQ(IdentifyRevision(*next->FindDrive(3)->nvme), "OLD00001");
  next->Restart();
  const std::string restarted = next->ToJson();
  EXPECT_NE(restarted.find(R"("firmware": "NEW00001")"), std::string::npos) << restarted;
  EXPECT_NE(restarted.find(R"("active_slot": 2)"), std::string::npos) << restarted;
  EXPECT_NE(restarted.find(R"("power_cycles": 3)"), std::string::npos) << restarted;
  // Once the image has started, its entry goes. If it stayed, a later restart would apply it
  // again.
  EXPECT_EQ(restarted.find("after_reset"), std::string::npos) << restarted;
}

}  // namespace
}  // namespace flox::testing
