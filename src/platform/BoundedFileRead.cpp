/*
 * Reads a file through a callback in chunks of at most 64 KB and words the outcome for the user.
 * The loop trusts the bytes that arrive, not the size hint, which merely reserves memory. Whatever
 * ends the reading early also empties the output.
 */
#include "platform/BoundedFileRead.h"

#include <algorithm>
#include <limits>

namespace flox::platform {
namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

}  // namespace

BoundedReadResult ReadChunksOfAtMost(std::uint64_t sizeHint, std::uint64_t maxBytes, std::vector<std::uint8_t>& bytes,
                                     const ReadChunk& readChunk) {
  bytes.clear();
  // One byte beyond the limit is enough to tell that the file has grown past it.
  const std::uint64_t ceiling = maxBytes == std::numeric_limits<std::uint64_t>::max() ? maxBytes : maxBytes + 1;
  // The hint is not checked here; a caller passing more than maxBytes would reserve that much.
  bytes.reserve(static_cast<std::size_t>(sizeHint));
  while (bytes.size() < ceiling) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, ceiling - bytes.size()));
    const std::size_t filled = bytes.size();
    // Grown before the call and cut back to what arrived, so a short read is harmless; only a
    // count of 0 ends the file.
    bytes.resize(filled + wanted);
    const std::optional<std::size_t> got = readChunk(bytes.data() + filled, wanted);
    if (!got) {
      bytes.clear();
      return BoundedReadResult::CannotOpen;
    }
    bytes.resize(filled + *got);
    if (*got == 0) return BoundedReadResult::Read;
  }
  // Reached once maxBytes + 1 bytes are held: with a limit of 10, the eleventh byte.
  bytes.clear();
  return BoundedReadResult::TooLarge;
}

std::wstring BoundedReadProblem(BoundedReadResult result, std::uint64_t maxBytes) {
  switch (result) {
    case BoundedReadResult::Read: return {};
    case BoundedReadResult::CannotOpen: return L"cannot be read";
    case BoundedReadResult::TooLarge: return L"is larger than " + std::to_wstring(maxBytes) + L" bytes";
    case BoundedReadResult::NotAFile: break;
  }
  return L"is not a regular file";
}

}  // namespace flox::platform
