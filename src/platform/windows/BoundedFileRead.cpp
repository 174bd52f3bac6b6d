#include "platform/BoundedFileRead.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "platform/FileSystem.h"
#include "platform/windows/Win32.h"

namespace flox::platform {

namespace {
constexpr std::size_t kChunkBytes = 64 * 1024;
}  // namespace

BoundedReadResult ReadFileOfAtMost(std::wstring_view path, std::uint64_t maxBytes,
                                   std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (!FileSystemName(path)) return BoundedReadResult::CannotOpen;
  const std::wstring name(path);
  const windows::ScopedHandle file(::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return BoundedReadResult::CannotOpen;
  LARGE_INTEGER size {};
  if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0) return BoundedReadResult::CannotOpen;
  if (static_cast<std::uint64_t>(size.QuadPart) > maxBytes) return BoundedReadResult::TooLarge;
  // One byte beyond the limit is enough to tell that the file has grown past it.
  const std::uint64_t ceiling = maxBytes == std::numeric_limits<std::uint64_t>::max() ? maxBytes : maxBytes + 1;
  bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  while (bytes.size() < ceiling) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, ceiling - bytes.size()));
    const std::size_t filled = bytes.size();
    bytes.resize(filled + wanted);
    DWORD got = 0;
    if (!::ReadFile(file.Get(), bytes.data() + filled, static_cast<DWORD>(wanted), &got, nullptr)) {
      bytes.clear();
      return BoundedReadResult::CannotOpen;
    }
    bytes.resize(filled + got);
    if (got == 0) return BoundedReadResult::Read;
  }
  bytes.clear();
  return BoundedReadResult::TooLarge;
}

}  // namespace flox::platform
