// "/parallel": the ticked drives are updated side by side on worker threads, and the run
// still shows, logs, sums up and reports exactly what a sequential run with the same
// outcomes does. Members of a RAID set never go at the same time.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "app/AppFixture.h"
#include "app/DialogTemplates.h"
#include "app/DriveList.h"
#include "app/ProcessState.h"
#include "platform/Platform.h"

namespace flox {
namespace {

using platform::sim::SimSataDrive;
using testing::DriveJson;
using testing::DriveText;
using testing::RaidMemberJson;
using testing::SmartWithVerdictValues;

// The installed storage stack, its device calls taken one at a time so that every command a
// drive takes is noted with the drive and the thread that sent it, in the order the drives
// took them.
class CommandsByDrive final : public platform::IStorageStack {
 public:
  struct Command {
    std::string drive;
    std::thread::id thread;
  };

  CommandsByDrive(platform::IStorageStack& inner, std::map<std::string, const SimSataDrive*> drives)
      : inner_(inner), drives_(std::move(drives)) {
    for (const auto& [name, drive] : drives_) seen_[name] = drive->trace().size();
  }

  platform::Handle Open(std::wstring_view path, platform::Access access, bool overlapped) override {
    return inner_.Open(path, access, overlapped);
  }
  void Close(platform::Handle handle) override { inner_.Close(handle); }
  platform::IoResult DeviceIoControl(platform::Handle handle, std::uint32_t code, void* in, std::uint32_t inSize,
                                     void* out, std::uint32_t outSize, platform::Overlapped* overlapped) override {
    const std::lock_guard lock(mutex_);
    const platform::IoResult result = inner_.DeviceIoControl(handle, code, in, inSize, out, outSize, overlapped);
    for (const auto& [name, drive] : drives_) {
      for (std::size_t& seen = seen_[name]; seen < drive->trace().size(); ++seen) {
        commands_.push_back({name, std::this_thread::get_id()});
      }
    }
    return result;
  }
  platform::WaitResult Wait(platform::Handle handle, platform::Overlapped& overlapped, std::uint32_t milliseconds,
                            std::uint32_t& bytes, std::uint32_t& lastError) override {
    return inner_.Wait(handle, overlapped, milliseconds, bytes, lastError);
  }
  void CancelAndWait(platform::Handle handle, platform::Overlapped& overlapped) override {
    inner_.CancelAndWait(handle, overlapped);
  }
  std::uint32_t LastError() const override { return inner_.LastError(); }
  std::wstring LogicalDriveStrings() override { return inner_.LogicalDriveStrings(); }

  // Read once the run is over.
  const std::vector<Command>& commands() const { return commands_; }
  std::set<std::thread::id> ThreadsOf(const std::string& drive) const {
    std::set<std::thread::id> threads;
    for (const Command& command : commands_) {
      if (command.drive == drive) threads.insert(command.thread);
    }
    return threads;
  }

 private:
  platform::IStorageStack& inner_;
  std::map<std::string, const SimSataDrive*> drives_;
  std::map<std::string, std::size_t> seen_;
  std::vector<Command> commands_;
  std::mutex mutex_;
};

// The installed threads, with the number of tasks of every call kept.
class CountingConcurrency final : public platform::IConcurrency {
 public:
  explicit CountingConcurrency(platform::IConcurrency& inner) : inner_(inner) {}
  void RunTogether(std::vector<std::function<void()>> tasks, const std::function<void()>& meanwhile) override {
    taskCounts.push_back(tasks.size());
    inner_.RunTogether(std::move(tasks), meanwhile);
  }
  std::vector<std::size_t> taskCounts;

 private:
  platform::IConcurrency& inner_;
};

// A RAID adapter port 2 whose volume is physical drive 1, with members M1 and M2 in one
// set and M3 in another; the direct drives are 0 and 2.
std::string RaidMachine(const std::vector<DriveText>& direct, const std::string& m2Extra = "") {
  std::string text = R"({"drives": [{"number": 1, "bus_type": 8, "routes": [], "sectors": 250069680,)"
                     R"( "scsi": {"port": 2, "bus": 0}})";
  for (const DriveText& drive : direct) text += ", " + DriveJson(drive);
  return text + R"(], "scsi_ports": [{"port": 2, "sets": [{"raid_type": 1, "drives": [)" +
         RaidMemberJson("5000c500a1b2c301", "M1") + ", " + RaidMemberJson("5000c500a1b2c302", "M2", m2Extra) +
         R"(]}, {"raid_type": 1, "drives": [)" + RaidMemberJson("5000c500a1b2c303", "M3") + "]}]}]}";
}

// What a run leaves that a user or a script sees: the rows with their bars, the summary,
// the exit code, every drive's report, and the log lines with the result lines' numbers
// taken out.
struct Outcome {
  using DriveFacts = std::tuple<std::wstring, std::wstring, FailureStage, std::optional<std::uint32_t>, bool,
                                std::optional<std::wstring>, std::wstring, std::optional<std::wstring>>;
  std::vector<std::vector<std::wstring>> cells;
  std::vector<std::pair<int, int>> bars;  // upper bound and position; -1 -1 without a bar
  std::wstring summary;
  std::int32_t exitCode = -1;
  std::vector<DriveFacts> drives;
  std::multiset<std::string> logLines;
};

class ParallelUpdate : public testing::AppTest {
 protected:
  // After the start-up: the run's commands go through CommandsByDrive and its threads
  // through CountingConcurrency.
  void Watch(std::map<std::string, const SimSataDrive*> drives) {
    watched_.reset();
    storage_ = std::make_unique<CommandsByDrive>(platform::Storage(), std::move(drives));
    threads_ = std::make_unique<CountingConcurrency>(platform::Concurrency());
    platform::Services services = platform::Current();
    services.storage = storage_.get();
    services.concurrency = threads_.get();
    watched_ = std::make_unique<platform::ScopedServices>(services);
  }
  // The number of tasks of every RunTogether since Watch.
  std::vector<std::size_t> TaskCounts() const { return threads_ ? threads_->taskCounts : std::vector<std::size_t> {}; }
  std::map<std::string, const SimSataDrive*> Drives(std::initializer_list<int> direct) {
    std::map<std::string, const SimSataDrive*> drives;
    for (const int number : direct) drives["SN" + std::to_string(number)] = Machine().Drive(number);
    for (const auto& member : Machine().FindPort(2)->members()) drives[member.drive->serial()] = member.drive.get();
    return drives;
  }

  // Runs the ticked rows and checks the result lines are numbered 1..n without gaps, each
  // as its drive's report says.
  Outcome Run() {
    const std::size_t logged = log.Messages().size();
    const std::size_t shown = toolkit.messages.size();
    ExitCode() = -7;
    EXPECT_EQ(window->RunUpdate(), 1);

    Outcome outcome;
    for (int row = 0; row < List().GetItemCount(); ++row) {
      outcome.cells.push_back(List().rows[row].cells);
      const testing::FakeProgressBar* bar = List().Bar(row);
      outcome.bars.emplace_back(bar ? bar->upper : -1, bar ? bar->position : -1);
    }
    EXPECT_EQ(toolkit.messages.size(), shown + 1);
    outcome.summary = toolkit.messages.back().text;
    outcome.exitCode = ExitCode();
    std::map<std::wstring, std::optional<std::int32_t>> sequenceOfSerial;
    for (const DriveReport& drive : window->Report().drives) {
      outcome.drives.emplace_back(drive.serial, drive.status, drive.failureStage, drive.failedSegment, drive.downloaded,
                                  drive.firmwareAfter, drive.health, drive.ppidAfter);
      sequenceOfSerial[drive.serial] = drive.logSequence;
    }
    const std::vector<std::string> messages = log.Messages();
    int expectedNumber = 0;
    std::vector<int> numbers;
    for (std::size_t i = logged; i < messages.size(); ++i) {
      std::string line = messages[i];
      if (line.starts_with("#")) {
        const std::size_t comma = line.find(", ");
        const int number = std::stoi(line.substr(1, comma - 1));
        const std::string serial = line.substr(comma + 2, line.find(", ", comma + 2) - comma - 2);
        EXPECT_EQ(number, ++expectedNumber) << line;  // in the order they were written
        EXPECT_EQ(sequenceOfSerial[std::wstring(serial.begin(), serial.end())], number) << line;
        line = "#" + line.substr(comma);
      }
      outcome.logLines.insert(line);
    }
    return outcome;
  }

  std::unique_ptr<CountingConcurrency> threads_;
  std::unique_ptr<CommandsByDrive> storage_;
  std::unique_ptr<platform::ScopedServices> watched_;
};

TEST_F(ParallelUpdate, AMixedMachineEndsExactlyAsInTurnWithTheListTouchedOnlyByTheWindowsThread) {
  DriveText percent {0, "SN0%d%s"};
  DriveText failing {2, "SN2"};
  failing.extra = "\"faults\": {\"download_fail_at_segment\": 2}";
  DriveText m2 {3, "SN3", "Varnex QX211 SATA 512GB", 1000215216, 7};
  DriveText worn {4, "SN4", "Varnex QX211 SATA 1TB", 2000409264};
  worn.extra = SmartWithVerdictValues(5, 5);
  DriveText noSmart {5, "SN5"};
  noSmart.extra = "\"faults\": {\"abort\": [\"0xB0:0xD0\"]}";
  Load(RaidMachine({percent, failing, m2, worn, noSmart}, R"("faults": {"download_fail_at_segment": 3})"));
  auto drives = Drives({2, 3, 4, 5});
  drives["SN0"] = Machine().Drive(0);
  StartUp();
  Watch(drives);
  const Outcome inTurn = Run();
  ASSERT_EQ(inTurn.summary, L"Done firmware update : Success(5), Fail(3).");
  ASSERT_TRUE(TaskCounts().empty());

  // The same machine again, now side by side: what the first run wrote is written again.
  List().columns.clear();  // a window of its own would start without them
  StartUp(L"/parallel");
  Watch(drives);
  const Outcome together = Run();

  EXPECT_EQ(together.cells, inTurn.cells);
  EXPECT_EQ(together.bars, inTurn.bars);
  EXPECT_EQ(together.summary, inTurn.summary);
  EXPECT_EQ(together.exitCode, inTurn.exitCode);
  EXPECT_EQ(together.drives, inTurn.drives);
  EXPECT_EQ(together.logLines, inTurn.logLines);
  EXPECT_EQ(List().thread.strayCalls, 0);
  // Direct drives one worker each, the port's three members one worker.
  EXPECT_EQ(TaskCounts(), (std::vector<std::size_t> {6}));
  std::set<std::thread::id> workers;
  for (const auto& command : storage_->commands()) workers.insert(command.thread);
  EXPECT_EQ(workers.size(), 6u);
  EXPECT_FALSE(workers.contains(std::this_thread::get_id()));
}

TEST_F(ParallelUpdate, MembersBehindOnePortGoOneAfterAnotherInRowOrderOnOneWorker) {
  Load(RaidMachine({DriveText {0, "SN0"}, DriveText {2, "SN2"}}));
  StartUp(L"/parallel");
  Watch(Drives({0, 2}));
  std::vector<std::wstring> serials;
  for (int row = 0; row < List().GetItemCount(); ++row) serials.push_back(Cell(row, kColumnSerial));
  ASSERT_EQ(serials, (std::vector<std::wstring> {L"SN0", L"M1", L"M2", L"M3", L"SN2"}));

  Run();

  EXPECT_EQ(TaskCounts(), (std::vector<std::size_t> {3}));
  const std::set<std::thread::id> raidWorker = storage_->ThreadsOf("M1");
  ASSERT_EQ(raidWorker.size(), 1u);
  EXPECT_EQ(storage_->ThreadsOf("M2"), raidWorker);
  EXPECT_EQ(storage_->ThreadsOf("M3"), raidWorker);
  EXPECT_NE(storage_->ThreadsOf("SN0"), raidWorker);
  EXPECT_NE(storage_->ThreadsOf("SN2"), raidWorker);
  // Each member's commands form one stretch among the members', in row order.
  std::vector<std::string> memberOrder;
  for (const auto& command : storage_->commands()) {
    if (command.drive.starts_with("M") && (memberOrder.empty() || memberOrder.back() != command.drive)) {
      memberOrder.push_back(command.drive);
    }
  }
  EXPECT_EQ(memberOrder, (std::vector<std::string> {"M1", "M2", "M3"}));
  for (int row = 0; row < List().GetItemCount(); ++row) EXPECT_EQ(Cell(row, kColumnUpdate), L"Success");
}

struct AloneCase {
  const char* name;
  std::vector<int> ticked;  // rows of SN0, M1, M2, M3, SN2
  std::int32_t result;
  std::vector<std::string> lines;  // result lines, without the PPID and verdict
  const wchar_t* message;
};

class ParallelAlone : public ParallelUpdate, public ::testing::WithParamInterface<AloneCase> {};

// Nothing to go side by side with: the rows go in turn on the window's thread.
TEST_P(ParallelAlone, RunsInTurnWithoutWorkers) {
  const AloneCase& run = GetParam();
  Load(RaidMachine({DriveText {0, "SN0"}, DriveText {2, "SN2"}}));
  StartUp(L"/parallel");
  for (int row = 0; row < List().GetItemCount(); ++row) {
    List().SetCheck(row, std::ranges::find(run.ticked, row) != run.ticked.end());
  }
  Watch(Drives({0, 2}));

  EXPECT_EQ(window->RunUpdate(), run.result);

  EXPECT_TRUE(TaskCounts().empty());
  std::vector<std::string> lines;
  for (const std::string& line : ResultLines()) lines.push_back(line.substr(0, line.find(", ", 4)));
  EXPECT_EQ(lines, run.lines);
  for (const auto& command : storage_->commands()) EXPECT_EQ(command.thread, std::this_thread::get_id());
  ASSERT_EQ(toolkit.messages.size(), 1u);
  EXPECT_EQ(toolkit.messages[0].text, run.message);
}

INSTANTIATE_TEST_SUITE_P(Rows, ParallelAlone,
                         ::testing::Values(AloneCase {"NoneTicked", {}, 0, {}, L"Select one or more disks."},
                                           AloneCase {
                                               "OneTicked", {4}, 1, {"#1, SN2"}, L"Done firmware update : Success(1)."},
                                           AloneCase {"OnlyMembersOfOnePort",
                                                      {1, 2, 3},
                                                      1,
                                                      {"#1, M1", "#2, M2", "#3, M3"},
                                                      L"Done firmware update : Success(3)."}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace flox
