// "/parallel" through the flox program: it reaches the shared application from the
// terminal front end, silent or typed, and the run ends as a sequential one would.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "FloxProgram.h"
#include "app/AppFixture.h"

namespace flox {
namespace {

using testing::DriveText;
using testing::FloxProgram;
using testing::ProgramRun;

// Each test gets its own machine file of three drives and its own log, because gtest builds a new
// fixture for every test.
class FloxParallel : public ::testing::Test {
 protected:
  FloxParallel() {
    // The drive that fails stands between two that succeed, so the tests also show that its
    // failure does not keep the others from being updated.
    DriveText failing {1, "SN1"};
    failing.extra = "\"faults\": {\"download_fail_at_segment\": 2}";
    std::ofstream(machine) << testing::MachineJson(
        {DriveText {0, "SN0"}, failing, DriveText {2, "SN2", "Varnex QX211 SATA 512GB", 1000215216, 7}});
  }

  // The result lines with their numbers taken out ("#, SN0, ..."); the numbers must run
  // 1..n in the order the lines were written.
  std::multiset<std::string> ResultLinesWithoutNumbers() {
    // Drives that run side by side may finish in any order, so the lines are compared as a
    // multiset: order is ignored, yet a line written twice still counts twice. The size before the
    // insert gives the expected number: with one line collected, the next must start with "#2, ",
    // and "#2, SN2, ..." is kept as "#, SN2, ...".
    std::multiset<std::string> lines;
    for (const std::string& message : program.LogMessages(log)) {
      if (!message.starts_with("#")) continue;
      const std::string number = "#" + std::to_string(lines.size() + 1);
      EXPECT_TRUE(message.starts_with(number + ", ")) << message;
      lines.insert("#" + message.substr(message.find(", ")));
    }
    return lines;
  }

  // Must stay the first member: the paths below are built from its folder, and members are
  // initialised in the order of declaration.
  FloxProgram program;
  std::filesystem::path machine = program.folder() / "three.json";
  std::filesystem::path log = program.folder() / "run.txt";
};

TEST_F(FloxParallel, ASilentRunInAnyLetterCaseUpdatesTheDrivesAndEndsAsInTurn) {
  const std::filesystem::path report = program.folder() / "report.json";
  const ProgramRun run =
      program.Run({"/s", "/PARALLEL", "--simulate=" + machine.string(), "--save-machine=" + machine.string(),
                   "/log=" + log.string(), "/report=" + report.string()});

  // A process hands back only the low eight bits of its exit code, so 3000 arrives as 184; the
  // report below holds the full number.
  EXPECT_EQ(run.status, 3000 % 256);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  // SN1 is absent because a failed drive gets no result line.
  EXPECT_EQ(ResultLinesWithoutNumbers(),
            (std::multiset<std::string> {"#, SN0, KR0PN1234567890ABCDEA02 , Healthy Drive",
                                         "#, SN2, KR0PN1234567890ABCDGA02 , Healthy Drive"}));

  const nlohmann::json saved = nlohmann::json::parse(std::ifstream(machine));
  std::vector<std::string> firmware;
  for (const nlohmann::json& drive : saved["drives"]) firmware.push_back(drive["firmware"]);
  EXPECT_EQ(firmware, (std::vector<std::string> {"N1550X08", "N1550X07", "N1550X08"}));

  const nlohmann::json written = nlohmann::json::parse(std::ifstream(report));
  EXPECT_EQ(written["exit_code"], 3000);
  // Both files list the drives in machine order, whatever order they finished in, so plain vectors
  // will do here.
  std::vector<std::string> statuses;
  for (const nlohmann::json& drive : written["drives"]) statuses.push_back(drive["status"]);
  EXPECT_EQ(statuses, (std::vector<std::string> {"Success", "Fail", "Success"}));
}

TEST_F(FloxParallel, ATypedSessionStartsTheRunAndTheHelpNamesTheOption) {
  const ProgramRun run = program.Run({"/parallel", "--simulate=" + machine.string(), "/log=" + log.string()},
                                     "accept\nstart\nok\nclose\n");
  EXPECT_EQ(run.status, 3000 % 256) << run.out << run.err;
  EXPECT_NE(run.out.find("Done firmware update : Success(2), Fail(1)."), std::string::npos) << run.out;
  // Two lines for three drives: one for each success in the summary above.
  EXPECT_EQ(ResultLinesWithoutNumbers().size(), 2u);

  const ProgramRun help = program.Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("/parallel"), std::string::npos);
}

}  // namespace
}  // namespace flox
