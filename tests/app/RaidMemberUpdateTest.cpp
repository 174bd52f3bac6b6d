// A drive found inside a RAID set is updated like any other row, every command of the run
// travelling as a CSMI STP pass-through to its SAS address.
#include <gtest/gtest.h>

#include <set>

#include "app/AppFixture.h"
#include "app/DialogTemplates.h"
#include "app/DriveList.h"

namespace flox {
namespace {

using platform::sim::AtaRoute;

constexpr const char* kRaidMachine = R"({
  "drives": [{"number": 0, "bus_type": 8, "routes": [], "sectors": 250069680, "volumes": ["C"],
              "scsi": {"port": 2, "bus": 0}}],
  "scsi_ports": [{"port": 2, "raid_type": 1, "drives": [
    {"sas_address": "5000c500a1b2c301", "model": "Varnex QX211 SATA 128GB", "serial": "M1",
     "firmware": "N1550X07", "sectors": 250069680, "form_factor": 3, "ppid_text": "KR0PN1234567890ABCDLA00 "}]}]
})";

class RaidMemberUpdate : public testing::AppTest {};

TEST_F(RaidMemberUpdate, EveryCommandOfTheRunReachesTheMemberThroughCsmi) {
  Load(kRaidMachine);
  StartUp();
  ASSERT_EQ(List().GetItemCount(), 1);
  EXPECT_EQ(Cell(0, kColumnVolume), L"C");

  EXPECT_EQ(window->RunUpdate(), 1);
  EXPECT_EQ(Cell(0, kColumnUpdate), L"Success");
  EXPECT_EQ(Cell(0, kColumnFw), L"N1550X08");
  EXPECT_EQ(Cell(0, kColumnPpid), L"KR0PN1234567890ABCDLA02 ");

  const auto& member = *Machine().FindPort(2)->members()[0].drive;
  EXPECT_EQ(member.firmwareRevision(), "N1550X08");
  std::set<std::uint8_t> commands;
  for (const auto& entry : member.trace()) {
    EXPECT_EQ(entry.route, AtaRoute::CsmiStp);
    commands.insert(entry.registers.command);
  }
  // IDENTIFY, DOWNLOAD MICROCODE, SMART, STANDBY IMMEDIATE, READ and WRITE LOG EXT.
  EXPECT_EQ(commands, (std::set<std::uint8_t> {0xEC, 0x92, 0xB0, 0xE0, 0x2F, 0x3F}));
  EXPECT_EQ(log.Messages().back(), "#1, M1, KR0PN1234567890ABCDLA02 , Healthy Drive");
}

}  // namespace
}  // namespace flox
