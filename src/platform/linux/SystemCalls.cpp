/*
 * Carries out the backend's requests as direct system calls and turns each outcome into a value,
 * reading errno right after the call that failed. Device calls work on a descriptor that the
 * caller gets from Open and gives back through Close, while directory, file and link reads finish
 * within one call. Those reads put root_ before the path; Open does not, so device nodes are the
 * machine's own even when root_ names a copied tree.
 */
#include "platform/linux/SystemCalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <utility>

namespace flox::platform::linux_ {

HostSystemCalls::HostSystemCalls(std::string root) : root_(std::move(root)) {}

int HostSystemCalls::Open(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags);
  return fd >= 0 ? fd : -errno;
}

void HostSystemCalls::Close(int fd) { ::close(fd); }

int HostSystemCalls::SgIo(int fd, sg_io_hdr& header) {
  int answer = 0;
  do {
    // A signal can interrupt the call, so EINTR sends the same header again and never reaches the
    // caller.
    answer = ::ioctl(fd, SG_IO, &header);
  } while (answer < 0 && errno == EINTR);
  return answer < 0 ? -errno : 0;
}

int HostSystemCalls::NvmeAdmin(int fd, nvme_passthru_cmd& command) {
  int answer = 0;
  do {
    answer = ::ioctl(fd, NVME_IOCTL_ADMIN_CMD, &command);
  } while (answer < 0 && errno == EINTR);
  // Unlike in SgIo, a positive answer is kept, because it carries the NVMe status of a command
  // that failed.
  return answer < 0 ? -errno : answer;
}

int HostSystemCalls::BlockDeviceSize(int fd, std::uint64_t& bytes) {
  return ::ioctl(fd, BLKGETSIZE64, &bytes) < 0 ? -errno : 0;
}

int HostSystemCalls::LogicalBlockSize(int fd, std::uint32_t& bytes) {
  // The kernel writes an int here; the local takes it, so bytes stays unchanged on failure.
  int size = 0;
  if (::ioctl(fd, BLKSSZGET, &size) < 0) return -errno;
  bytes = static_cast<std::uint32_t>(size);
  return 0;
}

std::optional<std::vector<std::string>> HostSystemCalls::ListDirectory(const std::string& path) {
  DIR* directory = ::opendir((root_ + path).c_str());
  if (directory == nullptr) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(directory);
  // readdir promises no order, so sorting keeps results repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> HostSystemCalls::ReadFile(const std::string& path) {
  std::ifstream file(root_ + path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string content {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) return std::nullopt;
  return content;
}

std::optional<std::string> HostSystemCalls::ReadLink(const std::string& path) {
  std::string target(4096, '\0');
  const ssize_t length = ::readlink((root_ + path).c_str(), target.data(), target.size());
  // readlink does not report a cut: a target that fills all 4096 bytes may be incomplete and is
  // refused.
  if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
  target.resize(static_cast<std::size_t>(length));
  return target;
}

unsigned HostSystemCalls::EffectiveUserId() { return ::geteuid(); }

std::uint32_t HostSystemCalls::PageSize() {
  const long size = ::sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::uint32_t>(size) : 4096;
}

}  // namespace flox::platform::linux_
