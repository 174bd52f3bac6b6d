// Two programs on one simulated machine file: the second gets no machine, so it cannot
// send a single command, and the first keeps working as if it were alone.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "app/MachineSession.h"
#include "platform/Machine.h"
#include "platform/sim/SimulatedMachine.h"
#include "support/TestLogFile.h"

namespace flox {
namespace {

TEST(TwoCopies, TheSecondSessionOnAMachineInUseGetsNoMachineAndTheFirstKeepsIt) {
  const testing::TestLogFile folder;
  const auto file = folder.path().parent_path() / "machine.json";
  std::ofstream(file) << R"({"drives": [{"number": 0, "model": "Varnex QX211 SATA 256GB", "serial": "SN0"}]})";

  const MachineFactory simulated = [](const LaunchOptions& options, std::wstring& error) {
    return std::unique_ptr<platform::IMachine>(
        platform::sim::SimulatedMachine::FromFile(*options.SimulateFile, std::nullopt, error));
  };
  LaunchOptions options;
  options.SimulateFile = file.wstring();
  std::optional<MachineSession> first;
  first.emplace(simulated);
  MachineSession second(simulated);
  std::wstring error;
  ASSERT_TRUE(first->Open(options, error)) << error;

  EXPECT_FALSE(second.Open(options, error));
  EXPECT_EQ(error,
            L"Another copy of the update tool is working on these drives. Wait until it has finished, "
            L"then start it again.");
  EXPECT_EQ(second.Machine(), nullptr);  // and so no services of its own: nothing reaches a drive
  EXPECT_NE(first->Machine(), nullptr);

  // Once the first has gone, the drives are free again.
  first.reset();
  EXPECT_TRUE(second.Open(options, error)) << error;
}

}  // namespace
}  // namespace flox
