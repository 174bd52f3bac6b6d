/*
 * Reads a whole disk file into memory under a size limit. The path, the handle, the file type and
 * the size are checked in that order before a byte is read; bytes is emptied first, so these
 * refusals leave it empty.
 */
#include "platform/BoundedFileRead.h"

#include <optional>
#include <string>

#include "platform/FileSystem.h"
#include "platform/windows/Win32.h"

namespace flox::platform {

BoundedReadResult ReadFileOfAtMost(std::wstring_view path, std::uint64_t maxBytes, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (!FileSystemName(path)) return BoundedReadResult::CannotOpen;
  const std::wstring name(path);
  const windows::ScopedHandle file(::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return BoundedReadResult::CannotOpen;
  // A device (NUL, CON, a pipe) answers with another type than a file on a disk.
  if (::GetFileType(file.Get()) != FILE_TYPE_DISK) return BoundedReadResult::NotAFile;
  LARGE_INTEGER size {};
  if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0) return BoundedReadResult::CannotOpen;
  if (static_cast<std::uint64_t>(size.QuadPart) > maxBytes) return BoundedReadResult::TooLarge;
  // The limit goes along although the size has passed it: the file is open to other writers and
  // can grow during the read.
  return ReadChunksOfAtMost(static_cast<std::uint64_t>(size.QuadPart), maxBytes, bytes,
                            [&file](std::uint8_t* into, std::size_t wanted) -> std::optional<std::size_t> {
                              DWORD got = 0;
                              // At the end of the file ReadFile succeeds with got at 0; nullopt
                              // stands for a failed read alone.
                              if (!::ReadFile(file.Get(), into, static_cast<DWORD>(wanted), &got, nullptr)) {
                                return std::nullopt;
                              }
                              return static_cast<std::size_t>(got);
                            });
}

}  // namespace flox::platform
