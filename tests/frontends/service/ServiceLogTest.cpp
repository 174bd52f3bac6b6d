// The log as flox-service keeps it, beside flox: both programs take the same log options and
// end the same way when the log is lost or an option is unknown; a successful command leaves
// no [ERROR] line; a reader that goes away does not take the program with it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontends/service/ServiceFixture.h"
#include "platform/sim/StandInFirmware.h"

extern char** environ;

namespace flox {
namespace {

using testing::FloxProgram;
using testing::ProgramRun;

class ServiceLog : public testing::ServiceFixture {
 protected:
  // A copy of tests/frontends/machines/<name> as --simulate=, saved back after each run.
  std::vector<std::string> On(const std::string& name) const {
    const std::filesystem::path machine = program.folder() / name;
    if (!std::filesystem::exists(machine)) program.CopyMachine(name);
    return {"--simulate=" + machine.string(), "--save-machine=" + machine.string(), "--fast"};
  }
  std::filesystem::path LogFile() const { return program.folder() / "service.txt"; }
  // A stand-in image the simulated controllers take.
  std::string Image() const {
    std::vector<char> image(8192, 'Z');
    platform::sim::StandInFirmwareHeader header {};
    std::memcpy(header.Magic, platform::sim::kStandInMagic, sizeof(header.Magic));
    std::memcpy(header.Revision, "NEWREV01", 8);
    header.ImageLength = static_cast<std::uint32_t>(image.size());
    std::memcpy(image.data(), &header, sizeof(header));
    const auto file = program.folder() / "fw.bin";
    std::ofstream(file, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
    return file.string();
  }
};

// The same options, the same codes: flox and flox-service take /log=, /l= and --log=, end an
// unknown option with 1, and end with 4 when lines were to be logged and none arrived.
TEST_F(ServiceLog, BothProgramsTakeTheSameLogOptionsAndEndAlike) {
  FloxProgram flox;
  struct Program {
    const FloxProgram& program;
    std::vector<std::string> arguments;  // a run that scans and ends without changing a drive
    int status;                          // its own code
  };
  const Program programs[] = {{program, {}, 0}, {flox, {"/s", "--dry-run"}, 0}};
  for (const Program& p : programs) {
    const std::filesystem::path machine = p.program.folder() / "demo.json";
    std::filesystem::copy_file(testing::SourcePath("machines/demo.json"), machine,
                               std::filesystem::copy_options::overwrite_existing);
    std::vector<std::string> base {"--simulate=" + machine.string(), "--fast"};
    base.insert(base.end(), p.arguments.begin(), p.arguments.end());
    int files = 0;
    for (const std::string spelling : {"/log=", "/l=", "--log="}) {
      const std::filesystem::path log = p.program.folder() / ("log" + std::to_string(++files) + ".txt");
      std::vector<std::string> arguments = base;
      arguments.push_back(spelling + log.string());
      const ProgramRun run = p.program.Run(arguments);
      EXPECT_EQ(run.status, p.status) << spelling << run.err;
      EXPECT_FALSE(p.program.LogMessages(log).empty()) << spelling << run.err;
    }
    std::vector<std::string> lost = base;
    lost.push_back("--log=" + (p.program.folder() / "no-such-folder" / "log.txt").string());
    ProgramRun run = p.program.Run(lost);
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_NE(run.err.find("could not be written"), std::string::npos) << run.err;

    // Not silent: flox /s tells nothing, not even this.
    std::vector<std::string> unknown {base[0], base[1], "--frobnicate"};
    run = p.program.Run(unknown);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("unknown option --frobnicate (see --help)"), std::string::npos) << run.err;
  }
  // A listing leaves a line of its own, so that its lost log is told even on a machine whose
  // scan has nothing else to log.
  const std::string lost = (program.folder() / "no-such-folder" / "log.txt").string();
  std::vector<std::string> arguments = On("nvme-families.json");
  arguments.push_back("--log=" + lost);
  const ProgramRun run = program.Run(arguments);
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_NE(run.err.find("the log file " + lost + " could not be written: 1 of 1 lines are lost"), std::string::npos)
      << run.err;
}

// A machine file that cannot be used is told on standard error and kept in the log.
TEST_F(ServiceLog, AMachineFileThatCannotBeReadIsLogged) {
  const std::filesystem::path machine = program.folder() / "broken.json";
  std::ofstream(machine) << "{\"drives\": [";
  const ProgramRun run = program.Run({"--simulate=" + machine.string(), LogOption()});
  EXPECT_EQ(run.status, 1);
  const auto messages = program.LogMessages(LogFile());
  ASSERT_EQ(messages.size(), 1u) << run.err;
  EXPECT_TRUE(messages[0].starts_with("[ERROR][flox-service] ")) << messages[0];
  EXPECT_NE(messages[0].find("broken.json"), std::string::npos) << messages[0];
  EXPECT_NE(run.err.find(messages[0].substr(22)), std::string::npos) << run.err;
}

// A change whose only record is lost ends with 4, though the drive took it.
TEST_F(ServiceLog, AnUpdateWhoseLogIsLostEndsWithFour) {
  std::vector<std::string> arguments = On("nvme-families.json");
  const std::string lost = (program.folder() / "no-such-folder" / "log.txt").string();
  arguments.insert(arguments.end(), {"--log=" + lost, "--drive=2", "nvme-update", Image(), "--yes"});
  const ProgramRun run = program.Run(arguments);
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_NE(run.out.find("Firmware revision now: NEWREV01"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("the log file " + lost + " could not be written"), std::string::npos) << run.err;
}

// An [ERROR] line after a command that worked teaches people to pass over [ERROR] lines:
// the scan of drives without a SCSI address, the Talvex commands (which have no vendor mode
// to switch) and every family's commands leave none.
TEST_F(ServiceLog, ASuccessfulRunOfEachCommandFamilyLeavesNoErrorLine) {
  struct Case {
    const char* machine;
    std::vector<std::string> command;
  };
  const std::string image = Image();
  const std::vector<Case> cases {
      {"service-mixed.json", {}},
      {"service-mixed.json", {"--drive=1", "version"}},
      {"service-mixed.json", {"--drive=1", "smart-csv", Out("smart.csv")}},
      {"service-mixed.json", {"--drive=1", "set-serial", "VX2110000199", "--yes"}},
      {"service-mixed.json", {"--drive=0", "uart", "0", "1", Out("uart.txt")}},
      {"nvme-families.json", {}},
      {"nvme-families.json", {"--drive=2", "nvme-identify"}},
      {"nvme-families.json", {"--drive=3", "nvme-smart"}},
      {"nvme-families.json", {"--drive=4", "nvme-fw-slots"}},
      {"nvme-families.json", {"--drive=0", "nvme-apst", "off", "--yes"}},
      {"nvme-families.json", {"--drive=5", "nvme-apst", "off", "--yes"}},
      {"nvme-families.json", {"--drive=2", "nvme-update", image, "--yes"}},
      {"nvme-families.json", {"--drive=2", "nvme-pe-count", Out("pe.csv")}},
      {"nvme-families.json", {"--drive=2", "nvme-smart-csv", Out("nvme-smart.csv")}},
      {"nvme-families.json", {"--drive=2", "nvme-defects", Out("defects.csv")}},
  };
  for (const Case& c : cases) {
    const std::string shown = c.command.empty() ? std::string("the listing") : c.command[1];
    std::filesystem::remove(LogFile());
    std::vector<std::string> arguments = On(c.machine);
    arguments.push_back(LogOption());
    arguments.insert(arguments.end(), c.command.begin(), c.command.end());
    const ProgramRun run = program.Run(arguments);
    EXPECT_EQ(run.status, 0) << shown << '\n' << run.err;
    for (const std::string& line : program.LogMessages(LogFile())) {
      EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << shown << ": " << line;
    }
  }
}

// flox-service | head: the reader is gone before the list is written. The program is not
// killed by the broken pipe: it saves the machine, logs that its output was cut off and ends
// with the listing's own code.
TEST_F(ServiceLog, AReaderThatGoesAwayDoesNotEndTheProgram) {
  const std::filesystem::path machine = program.CopyMachine("service-mixed.json");
  const std::filesystem::path saved = program.folder() / "saved.json";
  const std::vector<std::string> words {FLOX_SERVICE_BINARY, "--simulate=" + machine.string(),
                                        "--save-machine=" + saved.string(), "--fast", LogOption()};
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);  // nobody reads
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> copies = words;
  std::vector<char*> argv;
  for (std::string& word : copies) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  ASSERT_EQ(::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(std::filesystem::exists(saved));
  const auto messages = program.LogMessages(LogFile());
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      "[WARNING][flox-service] the output could not all be written: its reader went away"),
            messages.end());
}

}  // namespace
}  // namespace flox
