#pragma once
// Reading a file that must not exceed a size the caller sets: the size is looked at before
// anything is read, so that an oversized file costs neither the time to read it nor the
// memory to hold it.
#include <cstdint>
#include <string_view>
#include <vector>

namespace flox::platform {

enum class BoundedReadResult {
  Read,        // bytes holds the whole file
  CannotOpen,  // the file cannot be opened or read
  TooLarge,    // the file holds more than maxBytes; nothing of it was kept
};

// Reads the file at path into bytes when it holds at most maxBytes. A file that grows while
// it is read, or one whose size the system does not tell, is still never read beyond
// maxBytes + 1 bytes.
BoundedReadResult ReadFileOfAtMost(std::wstring_view path, std::uint64_t maxBytes,
                                   std::vector<std::uint8_t>& bytes);

}  // namespace flox::platform
