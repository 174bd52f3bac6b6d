#pragma once
// The one way the programs read a file (machine files, backups, firmware files, settings):
// opened once, checked to be a regular file, and read only when it does not exceed a size
// the caller sets for its kind. The size is looked at before anything is read, so that an
// oversized file costs neither the time to read it nor the memory to hold it; a device
// (/dev/zero), a FIFO or a folder is refused without reading or waiting.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace flox::platform {

enum class BoundedReadResult {
  Read,        // bytes holds the whole file
  CannotOpen,  // the file cannot be opened or read
  TooLarge,    // the file holds more than maxBytes; nothing of it was kept
  NotAFile,    // the path names a folder, a device, a FIFO or a socket; nothing was read
};

// What to tell the user about a file that was not read, after its path: "cannot be read",
// "is not a regular file" or "is larger than N bytes"; empty for Read.
std::wstring BoundedReadProblem(BoundedReadResult result, std::uint64_t maxBytes);

// Reads the file at path into bytes when it holds at most maxBytes. A file that grows while
// it is read, or one whose size the system does not tell, is still never read beyond
// maxBytes + 1 bytes.
BoundedReadResult ReadFileOfAtMost(std::wstring_view path, std::uint64_t maxBytes, std::vector<std::uint8_t>& bytes);

// The reading itself, the same on every system once the file is open and its size known
// to be at most maxBytes: readChunk fills the buffer it is given with up to the count asked
// for and returns how many bytes it put there (0 at the end of the file), or nothing when
// the read failed. sizeHint is what the system said the file holds.
using ReadChunk = std::function<std::optional<std::size_t>(std::uint8_t* into, std::size_t wanted)>;
BoundedReadResult ReadChunksOfAtMost(std::uint64_t sizeHint, std::uint64_t maxBytes, std::vector<std::uint8_t>& bytes,
                                     const ReadChunk& readChunk);

}  // namespace flox::platform
