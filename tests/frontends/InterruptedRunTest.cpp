// The flox process interrupted in the worst moment, in the middle of a firmware download:
// killed outright, or joined by a second copy of the tool. The simulated drive stops the
// process as a chosen segment arrives (stop_process_at_segment), so no test waits on a
// clock: the test acts on the stopped process and lets it go on or kills it.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "FloxProgram.h"

namespace flox {
namespace {

using testing::FloxProgram;
using testing::ProgramRun;
using testing::ReadFile;

std::string Firmware(const std::filesystem::path& machine, int number) {
  const nlohmann::json json = nlohmann::json::parse(ReadFile(machine));
  for (const auto& drive : json["drives"]) {
    if (drive["number"] == number) return drive["firmware"];
  }
  return "";
}

// Every line of the log is whole: a timestamp, a space, a message and CR LF.
void ExpectWholeLines(const std::string& log) {
  static const std::regex line(R"(\d{4}_\d\d_\d\d-\d\d:\d\d:\d\d [^\r\n]*\r\n)");
  std::string rest = log;
  std::smatch match;
  while (!rest.empty()) {
    ASSERT_TRUE(std::regex_search(rest, match, line, std::regex_constants::match_continuous))
        << "a broken line at: " << rest.substr(0, 80);
    rest = match.suffix();
  }
}

class InterruptedRun : public ::testing::Test {
 protected:
  std::vector<std::string> Silent() const {
    return {"/s", "--simulate=" + machine.string(), "--save-machine=" + machine.string(), "/log=" + log.string()};
  }
  // The machine without the stop, as the next run of a field engineer would meet it.
  void RemoveStop() const {
    auto json = nlohmann::ordered_json::parse(ReadFile(machine));
    for (auto& drive : json["drives"]) drive.erase("faults");
    std::ofstream(machine, std::ios::binary) << json.dump(2);
  }

  FloxProgram program;
  std::filesystem::path machine = program.CopyMachine("stops-mid-download.json");
  std::filesystem::path log = program.folder() / "run.txt";
};

TEST_F(InterruptedRun, AProcessKilledMidDownloadLeavesWholeLinesNoHalfDriveAndACleanRerun) {
  const std::string before = ReadFile(machine);
  const pid_t process = program.Start(Silent());
  ASSERT_TRUE(FloxProgram::WaitUntilStopped(process));
  ASSERT_EQ(::kill(process, SIGKILL), 0);
  const ProgramRun killed = program.Finish(process);
  EXPECT_EQ(killed.status, -1);

  // The run never came to save: the machine is whole, as it was, its drives on the old
  // firmware (the second drive's staged segments died with it).
  EXPECT_EQ(ReadFile(machine), before);
  EXPECT_EQ(Firmware(machine, 1), "N1550X07");
  // The first drive's line reached the disk before the second drive started.
  const std::string first = ReadFile(log);
  ExpectWholeLines(first);
  EXPECT_NE(first.find(" #1, SN0, KR0PN1234567890ABCDEA02 , Healthy Drive\r\n"), std::string::npos);
  EXPECT_EQ(first.find("#2"), std::string::npos);

  // The lock died with the process: the next run gets the drives and updates both.
  RemoveStop();
  const ProgramRun rerun = program.Run(Silent());
  EXPECT_EQ(rerun.status, 0) << rerun.err;
  EXPECT_EQ(Firmware(machine, 0), "N1550X08");
  EXPECT_EQ(Firmware(machine, 1), "N1550X08");
  const std::string all = ReadFile(log);
  ExpectWholeLines(all);
  EXPECT_EQ(all.substr(0, first.size()), first);
  EXPECT_NE(all.find(" #2, SN1, KR0PN1234567890ABCDFA02 , Healthy Drive\r\n", first.size()), std::string::npos);
}

TEST_F(InterruptedRun, ASecondCopyWhileOneUpdatesEndsWithOneAndLeavesTheFirstRunAlone) {
  const pid_t first = program.Start(Silent(), "", "first-");
  ASSERT_TRUE(FloxProgram::WaitUntilStopped(first));

  const ProgramRun silent = program.Run(Silent());
  EXPECT_EQ(silent.status, 1);
  EXPECT_EQ(silent.out + silent.err, "");
  const ProgramRun loud = program.Run({"--simulate=" + machine.string(), "/log=" + log.string()}, "accept\n");
  EXPECT_EQ(loud.status, 1);
  EXPECT_NE(loud.err.find("Another copy of the update tool is working on these drives."), std::string::npos);
  EXPECT_EQ(loud.out.find("End User License Agreement"), std::string::npos) << "nothing is shown but the notice";

  ASSERT_EQ(::kill(first, SIGCONT), 0);
  const ProgramRun done = program.Finish(first, "first-");
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(Firmware(machine, 0), "N1550X08");
  EXPECT_EQ(Firmware(machine, 1), "N1550X08");
  const std::string text = ReadFile(log);
  ExpectWholeLines(text);
  EXPECT_NE(text.find(" #1, SN0, KR0PN1234567890ABCDEA02 , Healthy Drive\r\n"), std::string::npos);
  EXPECT_NE(text.find(" #2, SN1, KR0PN1234567890ABCDFA02 , Healthy Drive\r\n"), std::string::npos);
}

// The lock stands for the machine file, not for the name it is reached by: a copy of flox
// or flox-service started on a link to the file finds the drives taken.
TEST_F(InterruptedRun, ACopyStartedThroughALinkToTheMachineFileFindsTheDrivesTaken) {
  const std::filesystem::path link = program.folder() / "link.json";
  std::filesystem::create_symlink(machine, link);
  const pid_t first = program.Start(Silent(), "", "first-");
  ASSERT_TRUE(FloxProgram::WaitUntilStopped(first));

  const ProgramRun second = program.Run({"--simulate=" + link.string(), "/log=" + log.string()}, "accept\n");
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("Another copy of the update tool is working on these drives."), std::string::npos);
  const ProgramRun service = FloxProgram(FLOX_SERVICE_BINARY).Run({"--simulate=" + link.string()});
  EXPECT_EQ(service.status, 1);
  EXPECT_NE(service.err.find("Another copy of the update tool is working on these drives."), std::string::npos);

  ASSERT_EQ(::kill(first, SIGCONT), 0);
  EXPECT_EQ(program.Finish(first, "first-").status, 0);
}

}  // namespace
}  // namespace flox
