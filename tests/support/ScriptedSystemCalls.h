#pragma once
// The kernel as the Linux backend's tests script it: device calls are expected in order
// with canned answers (a call that is missing, extra or different fails the test), file
// reads come from a copy of a machine's sysfs and /proc under tests/fixtures/linux/.
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/SystemCalls.h"

namespace flox::platform::linux_::testing {

// Stands for the data buffer of a request whose buffer the test cannot know (one the
// program allocates for itself): any buffer of the expected length is accepted.
inline const void* const kAnyBuffer = &kAnyBuffer;

// What a SG_IO request must carry.
struct ExpectedSgIo {
  ExpectedSgIo(int direction = SG_DXFER_NONE, std::vector<std::uint8_t> cdb = {}, std::uint32_t length = 0,
               const void* buffer = nullptr, std::uint32_t timeoutMs = 0, std::uint8_t senseBytes = 0)
      : direction(direction),
        cdb(std::move(cdb)),
        length(length),
        buffer(buffer),
        timeoutMs(timeoutMs),
        senseBytes(senseBytes) {}

  int direction;
  std::vector<std::uint8_t> cdb;
  std::uint32_t length;
  const void* buffer;  // the data buffer the request must point at, or kAnyBuffer
  std::uint32_t timeoutMs;
  std::uint8_t senseBytes;  // mx_sb_len
};

// How the kernel answers it.
struct SgIoAnswer {
  SgIoAnswer(int result = 0, std::uint8_t status = 0, std::uint16_t hostStatus = 0, std::uint16_t driverStatus = 0,
             int resid = 0, std::vector<std::uint8_t> sense = {}, std::vector<std::uint8_t> dataIn = {})
      : result(result),
        status(status),
        hostStatus(hostStatus),
        driverStatus(driverStatus),
        resid(resid),
        sense(std::move(sense)),
        dataIn(std::move(dataIn)) {}

  int result;  // -errno when the ioctl itself fails
  std::uint8_t status;
  std::uint16_t hostStatus;
  std::uint16_t driverStatus;
  int resid;
  std::vector<std::uint8_t> sense;
  std::vector<std::uint8_t> dataIn;  // copied into the request's buffer
};

// What an NVMe admin command must carry: opcode, namespace, dwords 10 and 11, data length
// and, for a command that sends data, the bytes sent (when given).
struct ExpectedNvmeAdmin {
  std::uint8_t opcode = 0;
  std::uint32_t nsid = 0;
  std::uint32_t cdw10 = 0;
  std::uint32_t cdw11 = 0;
  std::uint32_t length = 0;
  std::vector<std::uint8_t> dataOut {};
};

// How the kernel answers it: the ioctl's result (0, the NVMe status, or -errno), completion
// dword 0 and the data the controller returns.
struct NvmeAdminAnswer {
  int result = 0;
  std::uint32_t dword0 = 0;
  std::vector<std::uint8_t> dataIn {};
};

class ScriptedSystemCalls final : public ISystemCalls {
 public:
  // machine: a folder of tests/fixtures/linux ("workstation").
  explicit ScriptedSystemCalls(const std::string& machine);
  ~ScriptedSystemCalls() override;  // fails the test when expected calls were not made

  void ExpectOpen(const std::string& path, int flags, int answer);
  void ExpectClose(int fd);
  void ExpectSgIo(int fd, ExpectedSgIo expected, SgIoAnswer answer);
  void ExpectBlockDeviceSize(int fd, int answer, std::uint64_t bytes);
  void ExpectLogicalBlockSize(int fd, int answer, std::uint32_t bytes);
  void ExpectNvmeAdmin(int fd, ExpectedNvmeAdmin expected, NvmeAdminAnswer answer);
  void SetEffectiveUserId(unsigned id) { userId_ = id; }
  // From now on an admin command whose buffer spans more pages than this is refused with
  // EINVAL, as the kernel refuses it when the pages are not physically contiguous and the
  // queue takes no more segments (queue/max_segments).
  void LimitAdminSegments(std::uint32_t maxSegments) { maxSegments_ = maxSegments; }
  // True when every scripted call has been made.
  bool Done() const { return expected_.empty(); }
  // From now on sysfs and /proc are those of another fixture machine: disks plugged in or
  // removed while the program runs.
  void UseMachine(const std::string& machine);

  int Open(const std::string& path, int flags) override;
  void Close(int fd) override;
  int SgIo(int fd, sg_io_hdr& header) override;
  int BlockDeviceSize(int fd, std::uint64_t& bytes) override;
  int LogicalBlockSize(int fd, std::uint32_t& bytes) override;
  int NvmeAdmin(int fd, nvme_passthru_cmd& command) override;
  std::optional<std::vector<std::string>> ListDirectory(const std::string& path) override;
  std::optional<std::string> ReadFile(const std::string& path) override;
  std::optional<std::string> ReadLink(const std::string& path) override;
  unsigned EffectiveUserId() override { return userId_; }
  std::uint32_t PageSize() override { return kPageSize; }

 private:
  enum class Kind { Open, Close, SgIo, BlockDeviceSize, LogicalBlockSize, NvmeAdmin };
  struct Call {
    Kind kind;
    std::string path;
    int flagsOrFd = 0;
    int answer = 0;
    std::uint64_t value = 0;
    ExpectedSgIo sg;
    SgIoAnswer sgAnswer;
    ExpectedNvmeAdmin nvme {};
    NvmeAdminAnswer nvmeAnswer {};
  };
  // The next expected call when it is of this kind; fails the test otherwise.
  bool Next(Kind kind, Call& call);

  static constexpr std::uint32_t kPageSize = 4096;

  HostSystemCalls files_;
  std::uint32_t maxSegments_ = 0;
  std::deque<Call> expected_;
  unsigned userId_ = 0;
};

// The folder of a machine's fixture tree.
std::string FixtureMachine(const std::string& machine);

}  // namespace flox::platform::linux_::testing
