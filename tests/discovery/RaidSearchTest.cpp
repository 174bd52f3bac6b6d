// The search for drives inside RAID sets over simulated RAID adapters: which members are
// kept and how they are addressed, the search's result, and the lines it writes.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "discovery/DiskManager.h"
#include "disk/Disk.h"
#include "support/SimulatedServices.h"
#include "support/TestLogFile.h"

namespace flox {
namespace {

using testing::SimulatedServices;
using SasAddress = std::array<std::uint8_t, 8>;

// Default model of the simulated members. The search keeps drives of this model, while a member
// that reports another maker's model ends it.
constexpr const char* kProduct = "Varnex QX211 SATA 128GB";

// A member drive of a RAID set, with the SAS address 5000c500000000<nn>.
std::string Member(int n, std::string_view model = kProduct, std::string_view extra = "") {
  // Sixteen hex digits and the terminating zero fill the 17 bytes exactly. n must stay below 256:
  // a third digit would be cut off by snprintf and the address would no longer match AddressOf.
  char address[17];
  std::snprintf(address, sizeof address, "5000c500000000%02x", n);
  // The serial number takes n in decimal and the address takes it in hex, so Member(10) would be
  // M10 at an address ending in 0a. Below ten the two read alike.
  std::string text = R"({"sas_address": ")" + std::string(address) + R"(", "model": ")" + std::string(model) +
                     R"(", "serial": "M)" + std::to_string(n) + R"(", "firmware": "N1550X07", "sectors": 250069680)";
  // extra is raw JSON, one or more "key": value pairs without a leading comma, and goes in before
  // the closing brace.
  if (!extra.empty()) text += ", " + std::string(extra);
  return text + "}";
}

// The binary form of the address Member writes as text. The two must change together, or the
// comparison with CDisk::SasAddress fails.
SasAddress AddressOf(int n) { return {0x50, 0x00, 0xC5, 0x00, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(n)}; }

// A RAID volume as physical drive `number` on port 2: bus type 8, no direct route, volume F.
std::string RaidVolume(int number) {
  // The empty route list is what sends the search on to CSMI. With a working route it would keep
  // the volume itself and never ask for the members.
  return R"({"number": )" + std::to_string(number) +
         R"(, "bus_type": 8, "routes": [], "sectors": 250069680, "scsi": {"port": 2, "bus": 0}, "volumes": ["F"]})";
}

// A product drive answering ATA pass-through.
std::string DirectDrive(int number) {
  // Port 0 keeps these drives off the RAID adapter, and the serial number D<number> tells them
  // apart from the members' M<n>.
  return R"({"number": )" + std::to_string(number) + R"(, "model": "Varnex QX211 SATA 512GB", "serial": "D)" +
         std::to_string(number) + R"(", "sectors": 1000215216, "scsi": {"port": 0, "bus": 0}})";
}

// The separator goes before each item but the first, so an empty list gives empty text and the
// surrounding JSON array stays valid.
std::string Join(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) text += (i ? ", " : "") + items[i];
  return text;
}

// A machine of these physical drives and the RAID adapter port 2 described by portBody.
std::string Machine(const std::vector<std::string>& drives, std::string_view portBody) {
  // portBody is spliced in after a comma, so it must hold at least one JSON pair and no braces of
  // its own around the whole.
  return R"({"drives": [)" + Join(drives) + R"(], "scsi_ports": [{"port": 2, )" + std::string(portBody) + "}]}";
}

// Gives just the "drives" pair, not an object, so that it fits both in a port's body and inside
// one entry of "sets".
std::string Members(const std::vector<std::string>& members) { return R"("drives": [)" + Join(members) + "]"; }

// The three lines of a search whose direct routes both failed on port 2, bus 0.
const std::vector<std::string> kDirectRoutesFailed {
    "[INFO][CDiskManager::SearchingCSMIConnectionDisks-336] RAID ATAPassthrough error(4) - Scsiport(2), ScsiBus(0)",
    "[INFO][CDiskManager::SearchingCSMIConnectionDisks-345] RAID ScsiPassthrough error(12) - Scsiport(2), ScsiBus(0)",
    "[INFO][CDiskManager::SearchingCSMIConnectionDisks-423] Try to search disk by CSMI - Scsiport(2), ScsiBus(0)"};

// CDiskManager is a singleton, so the drives one test keeps would still be listed in the next. The
// fixture drops the instance after each test, and the exact counts and serial lists below depend
// on that.
class RaidSearch : public ::testing::Test {
 protected:
  // Runs after the test body, when the test's local SimulatedServices is already gone, but before
  // the member log is destroyed.
  ~RaidSearch() override { CDiskManager::DestroyInstance(); }

  CDiskManager& Manager() { return *CDiskManager::GetInstance(); }
  // Calls the search directly, without ScanDisks. The defaults fit RaidVolume(9) on port 2, bus 0;
  // the bus is fixed at 0, as in the expected log lines.
  std::int32_t Search(std::int32_t drive = 9, std::int32_t port = 2) {
    return Manager().SearchingCSMIConnectionDisks(drive, port, 0);
  }
  // Serial numbers come in slot order, so comparing the list checks the order of the kept drives
  // as well as which ones they are.
  std::vector<std::wstring> KeptSerials() {
    std::vector<std::wstring> serials;
    for (int i = 0; i < Manager().GetCount(); ++i) serials.push_back(Manager().GetDisk(i)->GetSerialNumber());
    return serials;
  }
  // How many commands member m of port 2 received.
  std::size_t CommandsTo(SimulatedServices& services, std::size_t member) {
    // The index counts from zero in the order given to Members: index 1 is the drive written by
    // Member(2) when the list starts with Member(1).
    return services.machine().FindPort(2)->members()[member].drive->trace().size();
  }

  // Constructed with the fixture, before the test body, so Messages() starts with the first line
  // the search writes.
  testing::TestLogFile log;
};

TEST_F(RaidSearch, TheScanKeepsBothMembersOfARaid1SetWithTheirOwnSasAddresses) {
  SimulatedServices services(Machine({DirectDrive(0), RaidVolume(1), DirectDrive(2)},
                                     R"("raid_type": 1, )" + Members({Member(1), Member(2)})));
  // Three physical drives give four slots: D0, then M1 and M2 in place of RAID volume 1, then D2.
  // The volume itself gets no slot.
  ASSERT_EQ(Manager().ScanDisks(), 0);
  ASSERT_EQ(Manager().GetCount(), 4);
  EXPECT_EQ(KeptSerials(), (std::vector<std::wstring> {L"D0", L"M1", L"M2", L"D2"}))
      << "the members take the slots after the drives of lower numbers";

  // In this machine the slot number equals the member's n, which is why AddressOf(slot) is the
  // expected address.
  for (int slot : {1, 2}) {
    const CDisk& member = *Manager().GetDisk(slot);
    SCOPED_TRACE(slot);
    EXPECT_EQ(member.Transport, 2);
    EXPECT_EQ(member.SasAddress, AddressOf(slot));
    EXPECT_EQ(member.RaidType, 1);
    // Both members carry the drive number, port and bus of the RAID volume. Of the addressing
    // fields checked here, only SasAddress differs between them.
    EXPECT_EQ(member.PhysicalDriveNo, 1);
    EXPECT_EQ(member.ScsiPort, 2);
    EXPECT_EQ(member.ScsiBus, 0);
    EXPECT_EQ(member.BusType, 8);
    EXPECT_EQ(member.GetVolumeText(), L"F") << "the volume of the RAID volume's own drive";
    EXPECT_EQ(member.GetModelName(), L"Varnex QX211 SATA 128GB");
  }
  // -1 marks a drive that is in no RAID set; 0 would not do, since it could be read as a RAID
  // type.
  EXPECT_EQ(Manager().GetDisk(0)->RaidType, -1);
  EXPECT_EQ(log.Messages(), kDirectRoutesFailed) << "the NVMe routes, failing, write nothing";
}

TEST_F(RaidSearch, TheFirstMemberOfAnotherModelEndsTheSearchAndNothingAfterItIsRead) {
  SimulatedServices services(Machine({RaidVolume(9)}, Members({Member(1, "Kestrel K500 SATA 480GB"), Member(2)})));
  // Ending at a foreign member is not an error: the result is 0 even though nothing was kept.
  EXPECT_EQ(Search(), 0);
  EXPECT_TRUE(KeptSerials().empty());
  // Index 1 is M2, which has the right model and would have been kept. Zero commands shows that
  // the search stopped before it, rather than reading it and dropping it.
  EXPECT_EQ(CommandsTo(services, 1), 0u);
  EXPECT_EQ(log.Messages().back(),
            "[INFO][CDiskManager::SearchingCSMIConnectionDisks] the RAID search of drive 9 "
            "ends at its member Kestrel K500 SATA 480GB (M1): the members after it are not read");
}

TEST_F(RaidSearch, AMemberWhoseSerialNumberStartsWithAZeroByteIsSkipped) {
  // Byte 20 is where the serial number field, words 10 to 19 of the IDENTIFY DEVICE data, begins.
  // The model stays right, so only the serial number can cause the skip. Unlike a foreign model,
  // this does not end the search: M2 is still reached.
  SimulatedServices services(
      Machine({RaidVolume(9)},
              Members({Member(1, kProduct, R"("identify": {"patches": [{"offset": 20, "hex": "00"}]})"), Member(2)})));
  EXPECT_EQ(Search(), 0);
  EXPECT_EQ(KeptSerials(), std::vector<std::wstring> {L"M2"});
  EXPECT_EQ(log.Messages().back(),
            "[WARNING][CDiskManager::SearchingCSMIConnectionDisks] RAID member "
            "5000c50000000001 of SCSI port 2 is not listed: it answers no IDENTIFY DEVICE "
            "(error 11)");
}

// One way for the search to end without keeping a drive. The name becomes part of the test's name,
// so it must be unique and hold only letters, digits and underscores.
struct EndCase {
  std::string name;
  std::string machine;
  std::int32_t port;
  std::int32_t result;
  std::vector<std::string> lines;  // after the three lines of the failed direct routes
};

// RaidSearch already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class SearchEnds : public RaidSearch, public ::testing::WithParamInterface<EndCase> {};

TEST_P(SearchEnds, WithItsResultAndLines) {
  SimulatedServices services(GetParam().machine);
  EXPECT_EQ(Search(9, GetParam().port), GetParam().result);
  EXPECT_TRUE(KeptSerials().empty());
  std::vector<std::string> expected = kDirectRoutesFailed;
  // The shared lines name port 2. "Scsiport(2)" is 11 characters long and occurs in all three, so
  // find cannot miss. The replacement is fixed at -1, so a case with yet another port number needs
  // its own text here.
  if (GetParam().port != 2) {
    for (std::string& line : expected) line.replace(line.find("Scsiport(2)"), 11, "Scsiport(-1)");
  }
  expected.insert(expected.end(), GetParam().lines.begin(), GetParam().lines.end());
  // The whole log is compared, so a case with no lines of its own also proves that its ending is
  // silent.
  EXPECT_EQ(log.Messages(), expected);
}

// GET RAID INFO failing with a system error: the five that say the adapter cannot answer
// end the search with 6, any other (access denied among them) leaves the answer empty.
EndCase RaidInfoFailing(std::uint32_t error, std::int32_t result) {
  const std::string code = std::to_string(error);
  std::vector<std::string> lines;
  // Only result 6 is logged. For error 50 the lines are "Raid_CSMI_ioctl error(50)" with the
  // system error, then "GetRaidInfo error (6)" with the result.
  if (result == 6) {
    lines = {"[ERROR][Raid_CSMI_ioctl-72]Raid_CSMI_ioctl error(" + code + ")",
             "[ERROR][Raid_GetRaidInfo-28] GetRaidInfo error (6)"};
  }
  // The adapter does have a member drive, so the empty list comes from the failing request and not
  // from an empty machine.
  return {"RaidInfoError" + code,
          Machine({RaidVolume(9)}, R"("faults": {"raid_info_error": )" + code + "}, " + Members({Member(1)})), 2,
          result, lines};
}

// Result 2 means the port could not be opened, whether it is absent, refuses or has the number -1.
// Result 20 means no RAID set was learned of, and 6 that the request itself failed.
std::vector<EndCase> EndCases() {
  std::vector<EndCase> cases {
      {"PortNotThere", R"({"drives": [)" + RaidVolume(9) + "]}", 2, 2, {}},
      {"PortRefusesToOpen", Machine({RaidVolume(9)}, R"("faults": {"open": true}, )" + Members({Member(1)})), 2, 2, {}},
      {"ScsiPortUnknown", Machine({RaidVolume(9)}, Members({Member(1)})), -1, 2, {}},
      {"NoRaidSet", Machine({RaidVolume(9)}, R"("sets": [])"), 2, 20, {}},
      RaidInfoFailing(5, 20),   // ERROR_ACCESS_DENIED
      RaidInfoFailing(87, 20),  // ERROR_INVALID_PARAMETER
  };
  // These five join the six cases above, which makes eleven tests.
  for (std::uint32_t error : {1u, 50u, 55u, 170u, 1117u}) cases.push_back(RaidInfoFailing(error, 6));
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Adapters, SearchEnds, ::testing::ValuesIn(EndCases()),
                         [](const auto& info) { return info.param.name; });

// faultySet is compared with the names "first" and "last"; "none" matches neither, so both sets
// are described.
struct SetCase {
  const char* name;
  const char* faultySet;  // the set whose GET RAID CONFIG fails with ERROR_IO_DEVICE
  std::int32_t result;
  std::vector<std::wstring> kept;
  std::vector<int> raidTypes;  // of the kept members
};

class TwoSets : public RaidSearch, public ::testing::WithParamInterface<SetCase> {};

TEST_P(TwoSets, AreSearchedInOrderAndASetThatCannotBeDescribedIsSkipped) {
  // The name only decides which set gets the fault and is not written into the JSON. Error 1117
  // then fails that set's GET RAID CONFIG, while GET RAID INFO still succeeds.
  const auto set = [&](std::string_view name, int raidType, const std::vector<std::string>& members) {
    std::string text = R"({"raid_type": )" + std::to_string(raidType) + ", " + Members(members);
    if (name == GetParam().faultySet) text += R"(, "faults": {"raid_config_error": 1117})";
    return text + "}";
  };
  // The sets have different RAID types, 1 and 7, so the list of types shows that members take the
  // type of their own set.
  SimulatedServices services(Machine({RaidVolume(9)}, R"("sets": [)" + set("first", 1, {Member(1), Member(2)}) + ", " +
                                                          set("last", 7, {Member(3)}) + "]"));
  // The result follows the last set: a failure of the first is covered by the later success and
  // gives 0, while a failure of the last gives 6 although M1 and M2 stay kept.
  EXPECT_EQ(Search(), GetParam().result);
  EXPECT_EQ(KeptSerials(), GetParam().kept);
  std::vector<int> raidTypes;
  for (int i = 0; i < Manager().GetCount(); ++i) raidTypes.push_back(Manager().GetDisk(i)->RaidType);
  EXPECT_EQ(raidTypes, GetParam().raidTypes);

  std::vector<std::string> expected = kDirectRoutesFailed;
  // A failing set adds one line, from the ioctl. The second line that a failing GET RAID INFO adds
  // has no counterpart here.
  if (std::string_view(GetParam().faultySet) != "none") {
    expected.push_back("[ERROR][Raid_CSMI_ioctl-72]Raid_CSMI_ioctl error(1117)");
  }
  EXPECT_EQ(log.Messages(), expected);
}

INSTANTIATE_TEST_SUITE_P(Sets, TwoSets,
                         ::testing::Values(SetCase {"AllDescribed", "none", 0, {L"M1", L"M2", L"M3"}, {1, 1, 7}},
                                           SetCase {"FirstFails", "first", 0, {L"M3"}, {7}},
                                           SetCase {"LastFails", "last", 6, {L"M1", L"M2"}, {1, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RaidSearch, AMemberCountPastTheAnswerReadsOnlyTheRecordsTheBufferHolds) {
  // One set of two: the buffer has room for three records, the controller claims 200.
  SimulatedServices services(Machine(
      {RaidVolume(9)}, R"("sets": [{"faults": {"drive_count": 200}, )" + Members({Member(1), Member(2)}) + "}]"));
  // The buffer takes 1 * 2 * 136 + 200 = 472 bytes, which is 64 before the records and three
  // records of 136. The third record is blank and must not turn into a drive.
  EXPECT_EQ(Search(), 0);
  EXPECT_EQ(KeptSerials(), (std::vector<std::wstring> {L"M1", L"M2"}));
}

TEST_F(RaidSearch, ADirectRouteThatAnswersFindsTheDriveWithoutAnyCsmiRequest) {
  // The route "sat" lets the second direct attempt answer after the first has failed. The volume
  // itself is then kept, under its own serial number V9.
  SimulatedServices services(
      Machine({R"({"number": 9, "bus_type": 8, "routes": ["sat"], "model": "Varnex QX211 SATA 1TB", "serial": "V9",
           "sectors": 2000409264, "scsi": {"port": 2, "bus": 0}, "volumes": ["F"]})"},
              Members({Member(1)})));
  EXPECT_EQ(Search(), 0);
  EXPECT_EQ(KeptSerials(), std::vector<std::wstring> {L"V9"});
  const CDisk& disk = *Manager().GetDisk(0);
  // Transport 1 is the direct SCSI route; members found through CSMI have 2.
  EXPECT_EQ(disk.Transport, 1);
  EXPECT_EQ(disk.BusType, 8);
  EXPECT_EQ(disk.GetVolumeText(), L"F");
  EXPECT_EQ(CommandsTo(services, 0), 0u);
  // One line only: the first route's failure. The line announcing the CSMI search is absent.
  EXPECT_EQ(log.Messages(), std::vector<std::string> {kDirectRoutesFailed[0]});
}

TEST_F(RaidSearch, MembersPastTheTwentiethSlotAreNeitherKeptNorRead) {
  std::vector<std::string> drives;
  // Nineteen direct drives fill slots 0 to 18, which leaves slot 19 alone for the three members of
  // the set.
  for (int n = 0; n < 19; ++n) drives.push_back(DirectDrive(n));
  drives.push_back(RaidVolume(19));
  SimulatedServices services(Machine(drives, Members({Member(1), Member(2), Member(3)})));
  ASSERT_EQ(Manager().ScanDisks(), 0);
  ASSERT_EQ(Manager().GetCount(), 20);
  EXPECT_EQ(Manager().GetDisk(19)->GetSerialNumber(), L"M1");
  // M2 and M3 get no command at all, so the limit is checked before a member is read and not just
  // before it is stored.
  EXPECT_EQ(CommandsTo(services, 1), 0u);
  EXPECT_EQ(CommandsTo(services, 2), 0u);
}

}  // namespace
}  // namespace flox
