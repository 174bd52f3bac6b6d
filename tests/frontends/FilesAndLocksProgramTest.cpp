// What the programs do with paths that are not plain files, with paths that hold a space
// and with a log they cannot write: they refuse or report, with an exit code that says so,
// and never damage a node of the machine they run on.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "FloxProgram.h"

namespace flox {
namespace {

using testing::FloxProgram;
using testing::ProgramRun;
using testing::ReadFile;

class FilesAndLocks : public ::testing::Test {
 protected:
  std::string LogOption() const { return "/log=" + log.string(); }

  FloxProgram program;
  std::filesystem::path log = program.folder() / "run.txt";
};

// A folder or an endless device where a file is read: exit 1 and what is wrong, never an
// abort or a run out of memory.
TEST_F(FilesAndLocks, AFolderOrADeviceWhereAFileIsReadEndsWithOneAndSaysWhy) {
  FloxProgram service(FLOX_SERVICE_BINARY);
  const std::string machine = service.CopyMachine("service.json").string();
  for (const std::string& input : {program.folder().string(), std::string("/dev/zero")}) {
    SCOPED_TRACE(input);
    const ProgramRun flox = program.Run({"--simulate=" + input, LogOption()});
    EXPECT_EQ(flox.status, 1);
    EXPECT_NE(flox.err.find(input + ": is not a regular file"), std::string::npos) << flox.err;

    const ProgramRun silent = program.Run({"/s", "--simulate=" + input, LogOption()});
    EXPECT_EQ(silent.status, 1);
    EXPECT_EQ(silent.out + silent.err, "");
    EXPECT_NE(ReadFile(log).find("[ERROR] " + input + ": is not a regular file"), std::string::npos);

    const ProgramRun listing = service.Run({"--simulate=" + input});
    EXPECT_EQ(listing.status, 1);
    EXPECT_NE(listing.err.find("is not a regular file"), std::string::npos) << listing.err;
    const ProgramRun restore = service.Run({"--simulate=" + machine, "--drive=0", "restore", input, "--yes"});
    EXPECT_EQ(restore.status, 1);
    EXPECT_NE(restore.err.find(input + " is not a backup that can be written: is not a regular file"), std::string::npos)
        << restore.err;
  }
}

// The argument is the path: the folder "my dir" receives the report, and the file "my"
// that the part before the space would name is left alone.
TEST_F(FilesAndLocks, AReportPathWithASpaceIsWrittenWhereItSays) {
  const std::filesystem::path machine = program.CopyMachine("all-succeed.json");
  std::filesystem::create_directory(program.folder() / "my dir");
  std::ofstream(program.folder() / "my") << "unrelated";
  const std::filesystem::path report = program.folder() / "my dir" / "run.json";
  const ProgramRun run = program.Run({"/s", "--simulate=" + machine.string(), LogOption(), "/report=" + report.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(nlohmann::json::parse(ReadFile(report))["exit_code"], 0);
  EXPECT_EQ(ReadFile(program.folder() / "my"), "unrelated");
}

// A report sent to a device or a FIFO goes through it; the node stays what it was.
TEST_F(FilesAndLocks, AReportToADeviceIsWrittenThroughItAndTheDeviceStays) {
  const std::filesystem::path machine = program.CopyMachine("all-succeed.json");
  const ProgramRun run = program.Run({"/s", "--simulate=" + machine.string(), LogOption(), "/report=/dev/null"});
  EXPECT_EQ(run.status, 0) << run.err;
  struct stat info {};
  ASSERT_EQ(::stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

// The log is the only lasting record of a run: losing it is said even in a silent run, and
// a run of which not a line was recorded ends with its own exit code.
TEST_F(FilesAndLocks, ALogThatCannotBeWrittenIsReportedAndARunWithoutAnyRecordEndsWithFour) {
  const std::filesystem::path machine = program.CopyMachine("all-succeed.json");
  const std::string nowhere = (program.folder() / "missing" / "run.txt").string();
  for (const bool silent : {true, false}) {
    std::vector<std::string> arguments {"--simulate=" + machine.string(), "/log=" + nowhere};
    if (silent) arguments.insert(arguments.begin(), "/s");
    const ProgramRun run = program.Run(arguments, "accept\nstart\nok\nclose\n");
    EXPECT_EQ(run.status, 4) << silent;
    EXPECT_NE(run.err.find("the log file " + nowhere + " could not be written"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace flox
