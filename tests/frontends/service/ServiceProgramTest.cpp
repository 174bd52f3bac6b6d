// flox-service as a service technician runs it: the drive list, the command line's
// mistakes and their exit codes.
#include <gtest/gtest.h>

#include "frontends/FloxProgram.h"
#include "support/SimMachineFixture.h"

namespace flox {
namespace {

using testing::FloxProgram;
using testing::ProgramRun;

class FloxService : public ::testing::Test {
 protected:
  std::string Demo() const { return "--simulate=" + testing::SourcePath("machines/demo.json").string(); }
  std::string LogOption() const { return "--log=" + (program.folder() / "service.txt").string(); }
  FloxProgram program {FLOX_SERVICE_BINARY};
};

TEST_F(FloxService, WithoutACommandListsTheDrivesWithTheNumbersOfFloxsNoColumn) {
  const ProgramRun run = program.Run({Demo(), LogOption()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("0   SATA  Varnex QX211 SATA 256GB     VX2110000100"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("3   SATA  Varnex QX211 SATA 512GB     VX2110000103"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("\n2 "), std::string::npos) << "drive 2 is absent from the demo machine";
}

TEST_F(FloxService, CommandLineMistakesEndWithTwoAndMissingDrivesWithOne) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  };
  const std::vector<Case> cases {
      {{"--bogus"}, 2, "unknown option --bogus"},
      {{"version"}, 2, "version needs the drive: --drive=N"},
      {{"--drive=x", "version"}, 2, "--drive needs a drive number"},
      {{"--drive=0", "no-such-command"}, 2, "unknown command no-such-command"},
      {{"--drive=0", "version", "extra"}, 2, "usage: flox-service --drive=N version"},
      {{"--drive=2", "version"}, 1, "there is no drive 2"},
      {{"--drive=9", "version"}, 1, "drive 9 names 2 drives"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments {Demo(), LogOption()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProgramRun run = program.Run(arguments);
    EXPECT_EQ(run.status, c.status) << c.message << '\n' << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

TEST_F(FloxService, HelpListsTheCommandsAndTheExitCodes) {
  const ProgramRun run = program.Run({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("  version "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Exit status: 0 done, 1 failed"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace flox
