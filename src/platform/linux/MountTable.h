#pragma once
// The kernel's mount table as /proc/self/mountinfo shows it: which device each file
// system comes from and where it is mounted.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace flox::platform::linux_ {

struct MountEntry {
  std::string deviceNumbers;  // "major:minor" of the file system's device ("8:2")
  std::string source;         // "/dev/sda2", or what the file system names ("tmpfs")
  std::string mountPoint;     // with the kernel's octal escapes ("\040") undone
};

// One entry per well-formed line, in the table's order; other lines are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

}  // namespace flox::platform::linux_
