// IDENTIFY DEVICE through each transport against a simulated machine: a drive answering
// ATA pass-through, a drive behind a SAT-only controller, and a RAID member behind CSMI.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ata/AtaCommands.h"
#include "support/SimMachineFixture.h"
#include "support/TestLogFile.h"

namespace flox::testing {
namespace {

// One JSON description of a machine serves all the tests here. The parameterised test runs a
// healthy drive on each transport and decodes the model, serial and firmware strings from the 512
// bytes returned. The other two tests use the drives with a fault on command ECh and check which
// error code each transport turns the fault into and what reaches the log. The expected strings
// repeat values from the JSON, so the two must be changed together.
constexpr const char* kMachine = R"({
  "drives": [
    {"number": 0, "routes": ["ata"], "model": "Varnex QX211 SATA 256GB", "serial": "VX2110000100",
     "firmware": "N1550X07", "sectors": 500118192},
    {"number": 1, "routes": ["sat"], "model": "Varnex QX211 SATA 1TB", "serial": "VX2110000101",
     "firmware": "N1550X07", "sectors": 2000409264},
    {"number": 3, "model": "Varnex QX211 SATA 512GB", "serial": "VX2110000103",
     "faults": {"abort": ["0xEC"]}},
    {"number": 4, "model": "Varnex QX211 SATA 512GB", "serial": "VX2110000104",
     "faults": {"timeout": ["0xEC"]}}
  ],
  "scsi_ports": [
    {"port": 2, "drives": [
      {"sas_address": "5000c500a1b2c3d4", "model": "Varnex QX211 SATA 128GB", "serial": "MEMBER0",
       "firmware": "N1550X07", "sectors": 250069680},
      {"sas_address": "5000c500a1b2c3d5", "model": "Varnex QX211 SATA 128GB", "serial": "MEMBER1",
       "faults": {"abort": ["0xEC"]}}]}
  ]
})";

// The bytes stand in the order of the hex digits of sas_address in the JSON. The two members
// differ in the last byte alone, D4h against D5h.
const std::uint8_t kMember0[8] = {0x50, 0x00, 0xC5, 0x00, 0xA1, 0xB2, 0xC3, 0xD4};
const std::uint8_t kMember1[8] = {0x50, 0x00, 0xC5, 0x00, 0xA1, 0xB2, 0xC3, 0xD5};

// An ATA string of IDENTIFY data: the two bytes of each word exchanged, trailing blanks cut.
std::string AtaString(const std::uint8_t* data, std::size_t offset, std::size_t length) {
  std::string text;
  // Takes two bytes a turn, so the length must be even; the callers pass 40, 20 and 8. Stored
  // bytes 'a', 'V' come out as "Va".
  for (std::size_t i = offset; i < offset + length; i += 2) {
    text += static_cast<char>(data[i + 1]);
    text += static_cast<char>(data[i]);
  }
  // For a field of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
  // an empty string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// One healthy drive and the way to reach it. The name becomes part of the test's name, so it must
// hold letters and digits only. The SAS address is null for the drives reached by number.
struct Route {
  const char* name;
  std::int32_t transport;
  std::int32_t drive;
  const std::uint8_t* sasAddress;
  std::string model;
  std::string serial;
};

class IdentifyOverTransport : public ::testing::TestWithParam<Route> {
 protected:
  // Declared before the machine, so the log is set up first and torn down last.
  TestLogFile log_;
  SimMachineFixture machine_ {kMachine};
};

TEST_P(IdentifyOverTransport, ReturnsTheConfiguredIdentity) {
  const Route& route = GetParam();
  CSataAtaIdentify identify;
  identify.SetPhysicalDriveNo(route.drive);
  // Port 2 is the one the JSON gives to the RAID members. It is set for the other routes too,
  // which must work regardless.
  identify.SetScsiPort(2);
  identify.SetScsiBus(0);
  identify.SetTransport(route.transport);
  identify.SetSasAddress(route.sasAddress);

  ASSERT_EQ(identify.Execute(), 1) << "error " << identify.GetErrorCode();
  EXPECT_EQ(identify.GetErrorCode(), CMD_OK);
  std::uint32_t length = 0;
  const std::uint8_t* data = identify.GetDataBuffer(length);
  ASSERT_EQ(length, 512u);
  // Byte offsets of the IDENTIFY words: the model starts at word 27 (byte 54), the serial number
  // at word 10 (byte 20) and the firmware at word 23 (byte 46).
  EXPECT_EQ(AtaString(data, 54, 40), route.model);
  EXPECT_EQ(AtaString(data, 20, 20), route.serial);
  // The firmware is not part of Route because the three healthy drives share it.
  EXPECT_EQ(AtaString(data, 46, 8), "N1550X07");
  EXPECT_TRUE(log_.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    SimulatedMachine, IdentifyOverTransport,
    ::testing::Values(Route {"AtaPassThrough", TRANSPORT_ATA_PT, 0, nullptr, "Varnex QX211 SATA 256GB", "VX2110000100"},
                      Route {"ScsiSat", TRANSPORT_SCSI_SAT, 1, nullptr, "Varnex QX211 SATA 1TB", "VX2110000101"},
                      Route {"Csmi", TRANSPORT_CSMI, 0, kMember0, "Varnex QX211 SATA 128GB", "MEMBER0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TransportsOverSimulatedMachine, ADriveThatAbortsIdentifyFailsOnEveryTransport) {
  TestLogFile log;
  SimMachineFixture machine {kMachine};
  struct Case {
    std::int32_t transport;
    std::int32_t drive;
    const std::uint8_t* sasAddress;
    std::int32_t error;  // SAT reports the abort as ABORTED COMMAND sense
  };
  // Drive 3 lists no routes in the JSON and is reached here over both ATA and SAT. The CSMI row
  // picks its drive by SAS address, so its drive number stays 0.
  for (const Case& c :
       {Case {TRANSPORT_ATA_PT, 3, nullptr, CMD_ERR_DEVICE}, Case {TRANSPORT_SCSI_SAT, 3, nullptr, CMD_ERR_SENSE},
        Case {TRANSPORT_CSMI, 0, kMember1, CMD_ERR_DEVICE}}) {
    CSataAtaIdentify identify;
    identify.SetTarget(c.drive, c.transport, 0, 2, c.sasAddress);
    EXPECT_EQ(identify.Execute(), 0);
    EXPECT_EQ(identify.GetErrorCode(), c.error) << "transport " << c.transport;
  }
  // The log spans the whole loop: three failed commands, one message each.
  EXPECT_EQ(log.Messages().size(), 3u);
}

TEST(TransportsOverSimulatedMachine, AnIdentifyThatTimesOutIsAnIoControlFailureWithTheSystemError) {
  TestLogFile log;
  SimMachineFixture machine {kMachine};
  CSataAtaIdentify identify;
  identify.SetTarget(4, TRANSPORT_ATA_PT, 0, 0, nullptr);
  EXPECT_EQ(identify.Execute(), 0);
  EXPECT_EQ(identify.GetErrorCode(), CMD_ERR_IOCTL);
  // 121 is ERROR_SEM_TIMEOUT. The timeout shows up as this system error beside CMD_ERR_IOCTL, not
  // as an error code of its own.
  EXPECT_EQ(identify.GetWin32Error(), 121);
  EXPECT_EQ(log.Messages(), (std::vector<std::string> {"CMD(00ec) FAIL!! : ErrorCode(4),GetLastError(121)"}));
}

}  // namespace
}  // namespace flox::testing
