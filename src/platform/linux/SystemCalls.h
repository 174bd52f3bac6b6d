#pragma once
// Everything the Linux backend asks of the kernel, behind one seam: device nodes (open,
// close, SG_IO, the block size requests, NVMe admin commands), reads of sysfs and /proc, and the effective
// user. The backend never calls the kernel except through this interface, so its tests
// can script the device calls and point the file reads at a fixture tree.
//
// Results are values: calls that can fail return 0 (or a descriptor) on success and the
// negated errno on failure; reads return nothing when the file cannot be read.
#include <linux/nvme_ioctl.h>
#include <scsi/sg.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace flox::platform::linux_ {

class ISystemCalls {
 public:
  virtual ~ISystemCalls() = default;

  // open(2) of a device node: a descriptor, or -errno.
  virtual int Open(const std::string& path, int flags) = 0;
  virtual void Close(int fd) = 0;
  // ioctl(SG_IO): 0, or -errno when the request never reached the device. The header
  // comes back with the status, sense length, host and driver status and residue.
  virtual int SgIo(int fd, sg_io_hdr& header) = 0;
  // ioctl(BLKGETSIZE64) and ioctl(BLKSSZGET): 0, or -errno.
  virtual int BlockDeviceSize(int fd, std::uint64_t& bytes) = 0;
  virtual int LogicalBlockSize(int fd, std::uint32_t& bytes) = 0;
  // ioctl(NVME_IOCTL_ADMIN_CMD) on an NVMe controller node: 0 when the command completed
  // successfully, the NVMe status the kernel hands back (status code in bits 7:0, type in
  // bits 10:8) when it completed with an error, -errno when it never reached the
  // controller. command.result receives completion dword 0.
  virtual int NvmeAdmin(int fd, nvme_passthru_cmd& command) = 0;

  // File reads, for sysfs and /proc. Paths are absolute ("/sys/block").
  // Names of the entries of a directory (without "." and ".."), sorted.
  virtual std::optional<std::vector<std::string>> ListDirectory(const std::string& path) = 0;
  // The whole content of a file, read up to its end (sysfs and /proc report no size).
  virtual std::optional<std::string> ReadFile(const std::string& path) = 0;
  // The text of a symbolic link, as stored (usually relative).
  virtual std::optional<std::string> ReadLink(const std::string& path) = 0;

  virtual unsigned EffectiveUserId() = 0;
  // The size of a memory page: the kernel maps a user buffer for a device one page a
  // segment.
  virtual std::uint32_t PageSize() = 0;
};

// The kernel itself. Its file reads take paths below root, so that the same code can read
// a copy of a machine's sysfs and /proc ("" is the real machine).
class HostSystemCalls final : public ISystemCalls {
 public:
  explicit HostSystemCalls(std::string root = {});

  int Open(const std::string& path, int flags) override;
  void Close(int fd) override;
  int SgIo(int fd, sg_io_hdr& header) override;
  int BlockDeviceSize(int fd, std::uint64_t& bytes) override;
  int LogicalBlockSize(int fd, std::uint32_t& bytes) override;
  int NvmeAdmin(int fd, nvme_passthru_cmd& command) override;
  std::optional<std::vector<std::string>> ListDirectory(const std::string& path) override;
  std::optional<std::string> ReadFile(const std::string& path) override;
  std::optional<std::string> ReadLink(const std::string& path) override;
  unsigned EffectiveUserId() override;
  std::uint32_t PageSize() override;

 private:
  std::string root_;
};

}  // namespace flox::platform::linux_
