// What the programs do with paths that are not plain files, with paths that hold a space
// and with a log they cannot write: they refuse or report, with an exit code that says so,
// and never damage a node of the machine they run on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "FloxProgram.h"
#include "support/SimMachineFixture.h"

namespace flox {
namespace {

namespace fs = std::filesystem;
using testing::FloxProgram;
using testing::ProgramRun;
using testing::ReadFile;

// The input of an interactive flox run that updates every ticked drive and closes.
constexpr const char* kSession = "accept\nstart\nok\nclose\n";

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The lock a run on this machine file takes, named after the file itself, in the folder
// of the user who runs: root's own folder, or the shared one of every other user.
std::string MachineLockName(const fs::path& machine) {
  struct stat info {};
  if (::stat(machine.c_str(), &info) != 0) return "";
  char name[64];
  std::snprintf(name, sizeof name, "flox-machine-%llx-%llx.lock", static_cast<unsigned long long>(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  return name;
}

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
    EXPECT_NE(restore.err.find(input + " is not a backup that can be written: is not a regular file"),
              std::string::npos)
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
  const ProgramRun run =
      program.Run({"/s", "--simulate=" + machine.string(), LogOption(), "/report=" + report.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(nlohmann::json::parse(ReadFile(report))["exit_code"], 0);
  EXPECT_EQ(ReadFile(program.folder() / "my"), "unrelated");
}

// The same path cut by a shell that split the quoted argument at its space: refused, and
// nothing at all is written, not even the report into the file the cut part names.
TEST_F(FilesAndLocks, AReportPathCutAtItsSpaceIsRefusedAndWritesNothing) {
  const fs::path machine = program.CopyMachine("all-succeed.json");
  fs::create_directory(program.folder() / "my dir");
  std::ofstream(program.folder() / "my") << "unrelated";
  const ProgramRun run = program.Run({"/s", "--simulate=" + machine.string(), LogOption(),
                                      "/report=\"" + (program.folder() / "my").string(), "dir/run.json\""});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ReadFile(program.folder() / "my"), "unrelated");
  EXPECT_TRUE(fs::is_empty(program.folder() / "my dir"));
  EXPECT_FALSE(fs::exists(log));
}

// A report sent to a device goes through it, and the node stays what it was: a device of
// the test's own (/dev/null's numbers under a private name), which a writer that renamed a
// file over it would turn into a plain file. Making the node needs root.
TEST_F(FilesAndLocks, AReportToADeviceIsWrittenThroughItAndTheDeviceStays) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  const fs::path machine = program.CopyMachine("all-succeed.json");
  const fs::path device = program.folder() / "null";
  ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
  const ProgramRun run =
      program.Run({"/s", "--simulate=" + machine.string(), LogOption(), "/report=" + device.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(fs::symlink_status(device).type(), fs::file_type::character);
}

// /log=/dev/stderr takes the log's lines onto standard error, also when standard error goes
// to a file (as here): that file is the program's own stream, which its caller opened.
TEST_F(FilesAndLocks, ALogOnStandardErrorWorksAlsoWhenItGoesToAFile) {
  const fs::path machine = program.CopyMachine("all-succeed.json");
  const ProgramRun run = program.Run({"/s", "--simulate=" + machine.string(), "/log=/dev/stderr"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Holds(run.err, ", Healthy Drive\r\n")) << run.err;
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

// Every writer of the programs, sent where its file is not: a link to another file or to
// nothing (planted before the run; every file is written once, at the end, by the one
// whole-file writer, so a link swapped in during the run meets the same check), a FIFO
// nobody reads, and a full disk (/dev/full). Each is refused without a hang, with the exit
// code its program gives a lost file, a line on standard error and one in the log, and
// nothing is written anywhere else.
TEST_F(FilesAndLocks, EveryWriterRefusesAPathThatIsNotItsFileAndSaysSo) {
  const fs::path fleet = program.CopyMachine("all-succeed.json");
  FloxProgram service(FLOX_SERVICE_BINARY);
  const fs::path mixed = service.CopyMachine("service-mixed.json");
  const fs::path demo = service.folder() / "demo.json";
  fs::copy_file(testing::SourcePath("machines/demo.json"), demo);
  const fs::path serviceLog = service.folder() / "service.txt";
  const auto flox = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "--simulate=" + fleet.string());
    return program.Run(arguments, kSession);
  };
  const auto floxService = [&](const fs::path& machine, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--simulate=" + machine.string(), "--fast"});
    return service.Run(arguments);
  };
  struct Writer {
    const char* what;
    std::function<ProgramRun(const std::string& target)> run;
    int status;
    std::function<std::string(const std::string& target)> err;
    fs::path log;  // the log the refusal goes to; empty when the log itself is the target
    std::function<std::string(const std::string& target)> logLine;
  };
  const Writer writers[] = {
      {"flox /report=",
       [&](const std::string& t) {
         return flox({LogOption(), "/report=" + t});
       },
       0, [](const std::string& t) { return "the report cannot be written to " + t; }, log,
       [](const std::string& t) { return "[ERROR] The report cannot be written to " + t; }},
      {"flox --save-machine",
       [&](const std::string& t) {
         return flox({LogOption(), "--save-machine=" + t});
       },
       1,
       [](const std::string& t) { return "the simulated machine's state was not saved: " + t + ": cannot be written"; },
       log, [](const std::string& t) { return "[ERROR] the simulated machine's state was not saved: " + t; }},
      {"flox /log=",
       [&](const std::string& t) { return flox({"/log=" + t}); },
       4,
       [](const std::string& t) { return "the log file " + t + " could not be written"; },
       {},
       {}},
      {"flox-service --save-machine",
       [&](const std::string& t) {
         return floxService(mixed, {"--log=" + serviceLog.string(), "--save-machine=" + t, "--drive=1", "version"});
       },
       1, [](const std::string& t) { return "the simulated machine's state was not saved: " + t; }, serviceLog,
       [](const std::string& t) { return "[ERROR][flox-service] the simulated machine's state was not saved: " + t; }},
      {"flox-service --log=",
       [&](const std::string& t) {
         return floxService(mixed, {"--log=" + t, "--drive=1", "restore", "none.csv", "--yes"});
       },
       4,
       [](const std::string& t) { return "the log file " + t + " could not be written"; },
       {},
       {}},
      {"flox-service uart",
       [&](const std::string& t) {
         return floxService(mixed, {"--log=" + serviceLog.string(), "--drive=0", "uart", "0", "1", t});
       },
       1, [](const std::string&) { return std::string("reading the UART log failed on drive 0"); }, serviceLog,
       [](const std::string&) { return std::string("[ERROR] GetUARTLog file opening failed !!"); }},
      {"flox-service smart-csv",
       [&](const std::string& t) {
         return floxService(mixed, {"--log=" + serviceLog.string(), "--drive=1", "smart-csv", t});
       },
       1, [](const std::string&) { return std::string("reading SMART failed on drive 1"); }, serviceLog,
       [](const std::string& t) { return "[ERROR] Write_SATA_STD_SMART : Opening file(" + t + ") failed"; }},
      {"flox-service nvme-smart-csv",
       [&](const std::string& t) {
         return floxService(demo, {"--log=" + serviceLog.string(), "--drive=8", "nvme-smart-csv", t});
       },
       1, [](const std::string&) { return std::string("the SMART report failed on drive 8"); }, serviceLog,
       [](const std::string& t) { return "[ERROR] GetSTDFALog_SMART : Opening the file(" + t + ") failed!!"; }},
  };
  struct Target {
    const char* what;
    std::function<fs::path(const fs::path& folder)> make;
  };
  const Target targets[] = {
      {"a link to another file",
       [](const fs::path& f) { return fs::create_symlink(f / "victim", f / "target"), f / "target"; }},
      {"a link to nothing",
       [](const fs::path& f) { return fs::create_symlink(f / "made", f / "target"), f / "target"; }},
      {"a FIFO nobody reads", [](const fs::path& f) { return ::mkfifo((f / "target").c_str(), 0600), f / "target"; }},
      {"a full disk", [](const fs::path&) { return fs::path("/dev/full"); }},
  };
  int number = 0;
  for (const Writer& writer : writers) {
    for (const Target& target : targets) {
      SCOPED_TRACE(std::string(writer.what) + " to " + target.what);
      const fs::path folder = program.folder() / ("case" + std::to_string(number++));
      fs::create_directory(folder);
      std::ofstream(folder / "victim") << "keep";
      const std::string path = target.make(folder).string();
      const std::string before = ReadFile(fleet);
      const ProgramRun run = writer.run(path);
      EXPECT_EQ(run.status, writer.status) << run.err;
      EXPECT_TRUE(Holds(run.err, writer.err(path))) << run.err;
      if (!writer.log.empty()) {
        EXPECT_TRUE(Holds(ReadFile(writer.log), writer.logLine(path))) << ReadFile(writer.log);
      }
      EXPECT_EQ(ReadFile(folder / "victim"), "keep");
      EXPECT_FALSE(fs::exists(folder / "made"));
      EXPECT_EQ(ReadFile(fleet), before);  // a refused save leaves the machine file alone too
      fs::remove(log);
      fs::remove(serviceLog);
    }
  }
}

// A small file system of its own that the test fills up: a full disk as a backup and a
// Vth distribution meet it beside the program. Needs root to mount.
class FullDisk {
 public:
  explicit FullDisk(const fs::path& at, std::size_t room) : at_(at) {
    fs::create_directory(at_);
    const std::string options = "size=" + std::to_string(room);
    mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~FullDisk() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  // Takes every byte that is left.
  void Fill() const {
    std::ofstream filler(at_ / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) {
    }
  }

 private:
  fs::path at_;
  bool mounted_ = false;
};

// backup and vth write beside the program: the program runs from a small disk that is
// full. The backup fails (exit 1, the reason on standard error and in the log) and leaves
// the earlier backup as it was; the failed vth leaves no empty distribution file.
TEST_F(FilesAndLocks, ABackupOrADistributionOnAFullDiskFailsAndKeepsWhatWasThere) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  const fs::path small = program.folder() / "small";
  const fs::path binary = FLOX_SERVICE_BINARY;
  FullDisk disk(small, fs::file_size(binary) + (1u << 20));
  if (!disk.mounted()) GTEST_SKIP() << "this system does not let the test mount a file system";
  fs::copy_file(binary, small / "flox-service");
  FloxProgram service((small / "flox-service").string());
  const fs::path machine = service.CopyMachine("service-mixed.json");
  const fs::path serviceLog = service.folder() / "service.txt";
  const auto run = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--simulate=" + machine.string(), "--fast", "--log=" + serviceLog.string()});
    return service.Run(arguments);
  };
  ASSERT_EQ(run({"--drive=0", "backup"}).status, 0);
  const std::string earlier = ReadFile(small / "0_Backup.csv");
  ASSERT_TRUE(Holds(earlier, "SerialNumber,\"VX3010000100\""));
  disk.Fill();

  const ProgramRun backup = run({"--drive=0", "backup"});
  EXPECT_EQ(backup.status, 1);
  EXPECT_TRUE(Holds(backup.err, "the backup failed on drive 0")) << backup.err;
  EXPECT_EQ(backup.out, "");
  EXPECT_TRUE(Holds(ReadFile(serviceLog), "[ERROR][CDiskSataVarnexBase::BackupDiskInfo-2158]File(" +
                                              (small / "0_Backup.csv").string() + ") opening failed!!!"));
  EXPECT_EQ(ReadFile(small / "0_Backup.csv"), earlier);

  const ProgramRun vth = run({"--drive=0", "vth", "--blocks=1-2", "--word-lines=0-3"});
  EXPECT_EQ(vth.status, 1);
  EXPECT_TRUE(Holds(ReadFile(serviceLog), "[ERROR] Vth result file(")) << ReadFile(serviceLog);
  for (const auto& entry : fs::directory_iterator(small)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "flox-service" || name == "0_Backup.csv" || name == "filler") << name;
  }
}

// The runs below are started as other users (setpriv), as a user on a shared computer could:
// one plants a link or a file under the name of a run's lock, another runs the tool.
class LocksOfOtherUsers : public FilesAndLocks {
 protected:
  static constexpr const char* kPlanter = "65533";
  static constexpr const char* kRunner = "65534";
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "runs as other users need root";
    // Both users may read the machine and write the log and the folder.
    fs::permissions(program.folder(), fs::perms::all);
  }
  // The arguments that run a program as this user.
  static std::vector<std::string> As(const char* user, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(),
                     {std::string("--reuid=") + user, std::string("--regid=") + user, "--clear-groups"});
    return arguments;
  }
  FloxProgram asUser {"/usr/bin/setpriv"};
};

// Root keeps its locks in a folder of its own that the other user cannot write: the link
// that user plants in the shared lock folder under the name of the machine's lock neither
// stops root's run nor lets a second root run onto the same drives, and nothing is written
// through it.
TEST_F(LocksOfOtherUsers, ALinkAnotherUserPlantsNeverLetsTwoRootRunsMeetNorIsWrittenThrough) {
  const fs::path machine = program.CopyMachine("stops-mid-download.json");
  const fs::path victim = program.folder() / "victim";
  std::ofstream(victim) << "keep";
  const std::string name = MachineLockName(machine);
  const fs::path shared = fs::path("/run/lock") / name;
  const fs::path own = fs::path("/run/flox") / name;
  // Lock files an earlier run left under a name whose inode this machine file now has.
  fs::remove(shared);
  fs::remove(own);
  const ProgramRun plantShared = asUser.Run(As(kPlanter, {"/bin/ln", "-s", victim.string(), shared.string()}));
  EXPECT_EQ(plantShared.status, 0) << plantShared.err;
  const ProgramRun plantOwn = asUser.Run(As(kPlanter, {"/bin/ln", "-s", victim.string(), own.string()}));
  EXPECT_NE(plantOwn.status, 0);  // root's folder is root's alone

  const pid_t first = program.Start({"/s", "--simulate=" + machine.string(), LogOption()}, "", "first-");
  ASSERT_TRUE(FloxProgram::WaitUntilStopped(first));  // holding the drives mid-download
  const ProgramRun second = program.Run({"/s", "--simulate=" + machine.string(), LogOption()});
  EXPECT_EQ(second.status, 1);
  ::kill(first, SIGCONT);
  EXPECT_EQ(program.Finish(first, "first-").status, 0);
  EXPECT_TRUE(Holds(ReadFile(log), "Another copy of the update tool")) << ReadFile(log);
  EXPECT_EQ(ReadFile(victim), "keep");
  EXPECT_FALSE(fs::exists(own));
  fs::remove(shared);
}

// A user who is not root keeps locks in the shared folder: there, what another user
// planted under the lock's name (a link, or a file that user holds) stops the run before
// anything is sent, with a message that names it, and is never written through.
TEST_F(LocksOfOtherUsers, WhatAnotherUserPlantsInTheSharedFolderStopsARunThatIsNotRoots) {
  const fs::path machine = program.CopyMachine("all-succeed.json");
  fs::permissions(machine, fs::perms(0666));
  const fs::path victim = program.folder() / "victim";
  std::ofstream(victim) << "keep";
  fs::permissions(victim, fs::perms(0666));
  const fs::path shared = fs::path("/run/lock") / MachineLockName(machine);
  fs::remove(shared);  // left by an earlier run under a name whose inode this file now has
  const std::string before = ReadFile(machine);
  const std::vector<std::string> run {"/s", "--simulate=" + machine.string(), "--save-machine=" + machine.string(),
                                      LogOption()};

  ASSERT_EQ(asUser.Run(As(kPlanter, {"/bin/ln", "-s", victim.string(), shared.string()})).status, 0);
  const ProgramRun throughLink = asUser.Run(As(kRunner, {FLOX_BINARY, run[0], run[1], run[2], run[3]}));
  EXPECT_EQ(throughLink.status, 1);
  EXPECT_TRUE(Holds(ReadFile(log), "The lock file " + shared.string() + " is not this program's own")) << ReadFile(log);
  fs::remove(shared);

  ASSERT_EQ(asUser.Run(As(kPlanter, {"/bin/touch", shared.string()})).status, 0);
  const int holder = ::open(shared.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  const ProgramRun heldFile = asUser.Run(As(kRunner, {FLOX_BINARY, run[0], run[1], run[2], run[3]}));
  EXPECT_EQ(heldFile.status, 1);
  ::close(holder);
  fs::remove(shared);

  EXPECT_EQ(ReadFile(machine), before);  // no drive was updated, no state saved
  EXPECT_EQ(ReadFile(victim), "keep");
}

// A --save-machine onto the file of a machine another run works on takes that file's lock:
// it is refused before anything is sent, and the other run's machine is not replaced.
TEST_F(FilesAndLocks, SavingOntoTheMachineOfAnotherRunIsRefusedBeforeAnythingIsSent) {
  const fs::path busy = program.CopyMachine("stops-mid-download.json");
  const fs::path other = program.CopyMachine("all-succeed.json");
  const pid_t first = program.Start({"/s", "--simulate=" + busy.string(), LogOption()}, "", "first-");
  ASSERT_TRUE(FloxProgram::WaitUntilStopped(first));
  const std::string before = ReadFile(busy);
  const ProgramRun second =
      program.Run({"--simulate=" + other.string(), "--save-machine=" + busy.string(), LogOption()}, kSession);
  EXPECT_EQ(second.status, 1);
  EXPECT_TRUE(Holds(second.err, "Another copy of the tool is working on the machine in " + busy.string()))
      << second.err;
  EXPECT_EQ(ReadFile(busy), before);
  ::kill(first, SIGCONT);
  EXPECT_EQ(program.Finish(first, "first-").status, 0);
}

}  // namespace
}  // namespace flox
