// flox-service on the demo machine's NVMe drives: listed with their numbers, their SMART
// log, slots and APST shown, a firmware update into the running slot.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "frontends/service/ServiceFixture.h"
#include "platform/Sha256.h"
#include "platform/sim/StandInFirmware.h"

namespace flox {
namespace {

using testing::ProgramRun;

using FloxServiceNvme = testing::ServiceFixture;

TEST_F(FloxServiceNvme, TheDemoMachinesNvmeDrivesAreListedAndTheirSmartLogShown) {
  const ProgramRun list = program.Run({Demo(), "--fast", LogOption()});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("8   NVMe  Varnex QC501 NVMe 1TB       VXM000000108          M5A10R03"), std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("10  NVMe  QNT512AB1CDG-L9Z"), std::string::npos) << list.out;

  const ProgramRun smart = program.Run({Demo(), "--fast", LogOption(), "--drive=8", "nvme-smart"});
  EXPECT_EQ(smart.status, 0) << smart.err;
  EXPECT_NE(smart.out.find("Temperature:          38 C (311 K)"), std::string::npos) << smart.out;
  EXPECT_NE(smart.out.find("Power-on hours:       2150"), std::string::npos) << smart.out;
  const ProgramRun rst = program.Run({Demo(), "--fast", LogOption(), "--drive=10", "nvme-smart"});
  EXPECT_EQ(rst.status, 0) << rst.err;
  EXPECT_NE(rst.out.find("Power-on hours:       87"), std::string::npos) << rst.out;
}

TEST_F(FloxServiceNvme, TheNvmeCommandsRefuseOtherDrivesAndWrongArguments) {
  const ProgramRun sata = program.Run({Demo(), "--fast", LogOption(), "--drive=0", "nvme-identify"});
  EXPECT_EQ(sata.status, 1);
  EXPECT_NE(sata.err.find("is not an NVMe drive"), std::string::npos) << sata.err;
  const ProgramRun apst = program.Run({Demo(), "--fast", LogOption(), "--drive=8", "nvme-apst", "maybe"});
  EXPECT_EQ(apst.status, 2) << apst.err;
  const ProgramRun noApst = program.Run({Demo(), "--fast", LogOption(), "--drive=10", "nvme-apst"});
  EXPECT_EQ(noApst.status, 1) << "drive 10 has no APST";
}

TEST_F(FloxServiceNvme, AnUpdateLandsInTheRunningSlotAndIsKeptInTheSavedMachine) {
  const auto machine = program.folder() / "demo.json";
  std::filesystem::copy_file(testing::SourcePath("machines/demo.json"), machine);
  std::vector<char> image(20000, 'Z');
  platform::sim::StandInFirmwareHeader header {};
  std::memcpy(header.Magic, platform::sim::kStandInMagic, sizeof(header.Magic));
  std::memcpy(header.Revision, "M5A10R04", 8);
  header.ImageLength = static_cast<std::uint32_t>(image.size());
  std::memcpy(image.data(), &header, sizeof(header));
  const auto file = program.folder() / "fw.bin";
  std::ofstream(file, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));

  const std::string simulate = "--simulate=" + machine.string();
  const std::string save = "--save-machine=" + machine.string();
  const ProgramRun update =
      program.Run({simulate, "--fast", save, LogOption(), "--yes", "--drive=8", "nvme-update", file.string()});
  EXPECT_EQ(update.status, 0) << update.err;
  EXPECT_NE(update.out.find("Firmware revision now: M5A10R04"), std::string::npos) << update.out;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.data());
  EXPECT_NE(update.out.find("Image SHA-256:         " + platform::Sha256Hex(std::span(bytes, image.size()))),
            std::string::npos) << update.out;
  EXPECT_NE(update.err.find("40/40"), std::string::npos) << "progress in 512-byte blocks: " << update.err;

  const ProgramRun slots = program.Run({simulate, "--fast", LogOption(), "--drive=8", "nvme-fw-slots"});
  EXPECT_NE(slots.out.find("Running from slot:    2"), std::string::npos) << slots.out;
  EXPECT_NE(slots.out.find("Slot 2:               M5A10R04"), std::string::npos) << slots.out;
}

}  // namespace
}  // namespace flox
