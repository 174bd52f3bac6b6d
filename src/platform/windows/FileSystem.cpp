#include "platform/FileSystem.h"

#include <algorithm>
#include <limits>

#include "platform/BoundedFileRead.h"

#include "platform/TextCodec.h"
#include "platform/windows/Win32.h"

namespace flox::platform {

const wchar_t kPathSeparator = L'\\';

namespace {

using windows::ScopedHandle;

// The wide name for CreateFileW, or nothing when the path cannot name a file unchanged.
std::optional<std::wstring> WideName(std::wstring_view path) {
  if (!FileSystemName(path)) return std::nullopt;
  return std::wstring(path);
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

bool AppendToSharedFile(std::wstring_view path, std::string_view bytes) {
  const std::optional<std::wstring> name = WideName(path);
  if (!name) return false;
  const ScopedHandle file(::CreateFileW(name->c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.Valid() && WriteAll(file.Get(), bytes);
}

bool FileExists(std::wstring_view path) {
  const std::optional<std::wstring> name = WideName(path);
  if (!name) return false;
  const DWORD attributes = ::GetFileAttributesW(name->c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(std::wstring_view path) {
  std::vector<std::uint8_t> bytes;
  // No file the program reads comes near this; the limit only keeps the size in range.
  if (ReadFileOfAtMost(path, std::numeric_limits<std::uint32_t>::max(), bytes) != BoundedReadResult::Read) {
    return std::nullopt;
  }
  return bytes;
}

bool ReplaceFile(std::wstring_view path, std::string_view bytes) {
  const std::optional<std::wstring> name = WideName(path);
  if (!name) return false;
  // A temporary name of this process's own, created new: a file planted under a fixed name
  // beside the target is never opened and written through.
  const std::wstring temporary = *name + L"." + std::to_wstring(::GetCurrentProcessId()) + L"." +
                                 std::to_wstring(::GetTickCount64()) + L".tmp";
  bool written = false;
  {
    const ScopedHandle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return false;  // not ours: leave it where it is
    written = WriteAll(file.Get(), bytes) && ::FlushFileBuffers(file.Get());
  }
  if (!written || !::MoveFileExW(temporary.c_str(), name->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ::DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace flox::platform
