/*
 * Answers Linux system calls from two sources. Listing a directory and reading files or links go
 * to files_, which is rooted at a machine's fixture directory, and need no expectation. Opens,
 * closes and device requests each take the next entry of expected_, compare the arguments with it
 * and copy the scripted answer into the caller's structures. Where a call has a result, a negative
 * one is an errno value, and -EIO stands for a call that the script does not have at this point.
 * Entries left at destruction fail the test.
 */
#include "support/ScriptedSystemCalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "support/SimMachineFixture.h"

namespace flox::platform::linux_::testing {

std::string FixtureMachine(const std::string& machine) {
  return flox::testing::SourcePath("tests/fixtures/linux/" + machine).string();
}

ScriptedSystemCalls::ScriptedSystemCalls(const std::string& machine) : files_(FixtureMachine(machine)) {}

// Only later file reads change; the calls already queued stay as they are.
void ScriptedSystemCalls::UseMachine(const std::string& machine) { files_ = HostSystemCalls(FixtureMachine(machine)); }

ScriptedSystemCalls::~ScriptedSystemCalls() {
  EXPECT_TRUE(expected_.empty()) << expected_.size() << " expected system calls were not made";
}

void ScriptedSystemCalls::ExpectOpen(const std::string& path, int flags, int answer) {
  // The third field is shared by the kinds: it holds the flags of an open and the descriptor of
  // every other call.
  expected_.push_back({Kind::Open, path, flags, answer, 0, {}, {}});
}

void ScriptedSystemCalls::ExpectClose(int fd) { expected_.push_back({Kind::Close, {}, fd, 0, 0, {}, {}}); }

void ScriptedSystemCalls::ExpectSgIo(int fd, ExpectedSgIo expected, SgIoAnswer answer) {
  expected_.push_back({Kind::SgIo, {}, fd, 0, 0, std::move(expected), std::move(answer)});
}

void ScriptedSystemCalls::ExpectBlockDeviceSize(int fd, int answer, std::uint64_t bytes) {
  expected_.push_back({Kind::BlockDeviceSize, {}, fd, answer, bytes, {}, {}});
}

void ScriptedSystemCalls::ExpectLogicalBlockSize(int fd, int answer, std::uint32_t bytes) {
  expected_.push_back({Kind::LogicalBlockSize, {}, fd, answer, bytes, {}, {}});
}

bool ScriptedSystemCalls::Next(Kind kind, Call& call) {
  if (expected_.empty()) {
    ADD_FAILURE() << "unexpected system call of kind " << static_cast<int>(kind);
    return false;
  }
  // The entry is taken before its kind is checked, so a call of the wrong kind uses it up and the
  // following call is compared with the entry after it.
  call = std::move(expected_.front());
  expected_.pop_front();
  if (call.kind != kind) {
    ADD_FAILURE() << "system call of kind " << static_cast<int>(kind) << " where kind " << static_cast<int>(call.kind)
                  << " was expected";
    return false;
  }
  return true;
}

int ScriptedSystemCalls::Open(const std::string& path, int flags) {
  Call call;
  if (!Next(Kind::Open, call)) return -EIO;
  EXPECT_EQ(path, call.path);
  EXPECT_EQ(flags, call.flagsOrFd) << "open flags of " << path;
  return call.answer;
}

void ScriptedSystemCalls::Close(int fd) {
  Call call;
  if (Next(Kind::Close, call)) {
    EXPECT_EQ(fd, call.flagsOrFd);
  }
}

int ScriptedSystemCalls::SgIo(int fd, sg_io_hdr& header) {
  Call call;
  if (!Next(Kind::SgIo, call)) return -EIO;
  const ExpectedSgIo& want = call.sg;
  EXPECT_EQ(fd, call.flagsOrFd);
  EXPECT_EQ(header.interface_id, 'S');
  EXPECT_EQ(header.dxfer_direction, want.direction);
  EXPECT_EQ(std::vector<std::uint8_t>(header.cmdp, header.cmdp + header.cmd_len), want.cdb);
  EXPECT_EQ(header.dxfer_len, want.length);
  // kAnyBuffer is for a test that cannot know the buffer's address; the pointer must then merely
  // not be null.
  if (want.buffer == kAnyBuffer) {
    EXPECT_NE(header.dxferp, nullptr);
  } else {
    EXPECT_EQ(header.dxferp, want.buffer);
  }
  EXPECT_EQ(header.timeout, want.timeoutMs);
  EXPECT_EQ(header.mx_sb_len, want.senseBytes);
  EXPECT_EQ(header.iovec_count, 0);
  EXPECT_EQ(header.flags, 0u);

  const SgIoAnswer& answer = call.sgAnswer;
  // A negative result is a failure of the ioctl itself, so the header's output fields stay
  // untouched. Errors of the device or host travel in the status fields below, with 0 returned.
  if (answer.result < 0) return answer.result;
  header.status = answer.status;
  // The masked status is the status byte without its lowest bit: a check condition, 0x02, becomes
  // 1.
  header.masked_status = static_cast<unsigned char>((answer.status >> 1) & 0x7F);
  header.host_status = answer.hostStatus;
  header.driver_status = answer.driverStatus;
  header.resid = answer.resid;
  // Sense data is cut to the room the caller gave: 32 scripted bytes with mx_sb_len 18 report and
  // copy 18. With a length of 0 the sense pointer is not used.
  header.sb_len_wr = static_cast<unsigned char>(std::min<std::size_t>(answer.sense.size(), header.mx_sb_len));
  if (header.sb_len_wr != 0) std::memcpy(header.sbp, answer.sense.data(), header.sb_len_wr);
  if (!answer.dataIn.empty() && header.dxferp != nullptr) {
    std::memcpy(header.dxferp, answer.dataIn.data(), std::min<std::size_t>(answer.dataIn.size(), header.dxfer_len));
  }
  return 0;
}

void ScriptedSystemCalls::ExpectNvmeAdmin(int fd, ExpectedNvmeAdmin expected, NvmeAdminAnswer answer) {
  Call call {Kind::NvmeAdmin, {}, fd, 0, 0, {}, {}};
  call.nvme = std::move(expected);
  call.nvmeAnswer = std::move(answer);
  expected_.push_back(std::move(call));
}

int ScriptedSystemCalls::NvmeAdmin(int fd, nvme_passthru_cmd& command) {
  Call call;
  if (!Next(Kind::NvmeAdmin, call)) return -EIO;
  const ExpectedNvmeAdmin& want = call.nvme;
  EXPECT_EQ(fd, call.flagsOrFd);
  EXPECT_EQ(command.opcode, want.opcode);
  EXPECT_EQ(command.nsid, want.nsid);
  EXPECT_EQ(command.cdw10, want.cdw10);
  EXPECT_EQ(command.cdw11, want.cdw11);
  EXPECT_EQ(command.data_len, want.length);
  // The kernel's structure carries the buffer address as an integer, so it is turned back into a
  // pointer for the checks and the copy.
  auto* data = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(command.addr));
  if (want.length != 0) {
    EXPECT_NE(data, nullptr);
  }
  if (!want.dataOut.empty() && data != nullptr) {
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + command.data_len), want.dataOut);
  }
  // Counts the pages the buffer touches, not its length: a transfer one page long that starts in
  // mid-page touches two and fails under a limit of 1. A limit of 0 turns the check off, and empty
  // transfers skip it because they have no last byte. The scripted entry is used up even when the
  // limit refuses the command.
  if (maxSegments_ != 0 && command.data_len != 0) {
    const std::uint64_t first = command.addr / kPageSize;
    const std::uint64_t last = (command.addr + command.data_len - 1) / kPageSize;
    if (last - first + 1 > maxSegments_) return -EINVAL;
  }
  const NvmeAdminAnswer& answer = call.nvmeAnswer;
  // Only a negative result skips the outputs; a positive one still delivers dword0 and the data
  // and is returned as it is.
  if (answer.result < 0) return answer.result;
  command.result = answer.dword0;
  if (!answer.dataIn.empty() && data != nullptr) {
    std::memcpy(data, answer.dataIn.data(), std::min<std::size_t>(answer.dataIn.size(), command.data_len));
  }
  return answer.result;
}

int ScriptedSystemCalls::BlockDeviceSize(int fd, std::uint64_t& bytes) {
  Call call;
  if (!Next(Kind::BlockDeviceSize, call)) return -EIO;
  EXPECT_EQ(fd, call.flagsOrFd);
  // The caller's variable is written only on success, so after a scripted failure it keeps its old
  // value.
  if (call.answer == 0) bytes = call.value;
  return call.answer;
}

int ScriptedSystemCalls::LogicalBlockSize(int fd, std::uint32_t& bytes) {
  Call call;
  if (!Next(Kind::LogicalBlockSize, call)) return -EIO;
  EXPECT_EQ(fd, call.flagsOrFd);
  // The shared field has 64 bits, but ExpectLogicalBlockSize took a 32-bit size, so the cast loses
  // nothing.
  if (call.answer == 0) bytes = static_cast<std::uint32_t>(call.value);
  return call.answer;
}

std::optional<std::vector<std::string>> ScriptedSystemCalls::ListDirectory(const std::string& path) {
  return files_.ListDirectory(path);
}

std::optional<std::string> ScriptedSystemCalls::ReadFile(const std::string& path) { return files_.ReadFile(path); }

std::optional<std::string> ScriptedSystemCalls::ReadLink(const std::string& path) { return files_.ReadLink(path); }

}  // namespace flox::platform::linux_::testing
