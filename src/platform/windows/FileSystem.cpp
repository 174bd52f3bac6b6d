#include "platform/FileSystem.h"

#include <algorithm>

#include "platform/SystemMessage.h"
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

// The atomic replacement: written to a sibling of a name of its own, then moved over the
// target.
bool ReplaceByRename(const std::wstring& name, std::string_view bytes) {
  // A temporary name of this process's own, created new: a file planted under a fixed name
  // beside the target is never opened and written through.
  const std::wstring temporary =
      name + L"." + std::to_wstring(::GetCurrentProcessId()) + L"." + std::to_wstring(::GetTickCount64()) + L".tmp";
  bool written = false;
  {
    const ScopedHandle file(
        ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return false;  // not ours: leave it where it is
    written = WriteAll(file.Get(), bytes) && ::FlushFileBuffers(file.Get());
  }
  if (!written || !::MoveFileExW(temporary.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ::DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool AppendToSharedFile(std::wstring_view path, std::string_view bytes) {
  const std::optional<std::wstring> name = WideName(path);
  if (!name) return false;
  const ScopedHandle file(::CreateFileW(name->c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.Valid() && WriteAll(file.Get(), bytes);
}

bool AppendLineToSharedFile(std::wstring_view path, std::string_view line, std::wstring* reason) {
  // The system's text for the error of the call that failed.
  const auto failed = [reason](DWORD error) {
    if (reason != nullptr) {
      *reason = SystemMessageText(error);
      if (reason->empty()) *reason = L"system error " + std::to_wstring(error);
    }
    return false;
  };
  const std::optional<std::wstring> name = WideName(path);
  if (!name) {
    if (reason != nullptr) *reason = L"the name is none the system can take unchanged";
    return false;
  }
  const ScopedHandle file(::CreateFileW(name->c_str(), FILE_APPEND_DATA | FILE_READ_DATA,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                        nullptr));
  if (!file.Valid()) return failed(::GetLastError());
  std::string bytes(line);
  LARGE_INTEGER size {};
  if (::GetFileType(file.Get()) == FILE_TYPE_DISK && ::GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0) {
    // A line cut off by a writer that was stopped stays alone on its line.
    LARGE_INTEGER last {};
    last.QuadPart = size.QuadPart - 1;
    char byte = '\n';
    DWORD read = 0;
    if (!::SetFilePointerEx(file.Get(), last, nullptr, FILE_BEGIN) ||
        !::ReadFile(file.Get(), &byte, 1, &read, nullptr) || read != 1) {
      return failed(::GetLastError());
    }
    if (byte != '\n') bytes.insert(bytes.begin(), '\n');
  }
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end of the file.
  if (!WriteAll(file.Get(), bytes)) return failed(::GetLastError());
  if (!::FlushFileBuffers(file.Get())) {
    const DWORD error = ::GetLastError();
    // A device or a pipe has nothing to flush.
    if (::GetFileType(file.Get()) == FILE_TYPE_DISK) return failed(error);
  }
  return true;
}

bool FileExists(std::wstring_view path) {
  const std::optional<std::wstring> name = WideName(path);
  if (!name) return false;
  const DWORD attributes = ::GetFileAttributesW(name->c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool ReplaceFile(std::wstring_view path, std::string_view bytes) {
  const std::optional<std::wstring> name = WideName(path);
  if (!name) return false;
  const DWORD attributes = ::GetFileAttributesW(name->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return ReplaceByRename(*name, bytes);
  } else if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return false;  // a folder, or a link that would be followed or replaced
  }
  {
    // A device (NUL, CON) or a pipe takes the bytes where it is; moving a file over its
    // name would not reach it. Only a file on a disk is replaced.
    const ScopedHandle existing(::CreateFileW(name->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (existing.Valid()) {
      const DWORD type = ::GetFileType(existing.Get());
      if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) return WriteAll(existing.Get(), bytes);
      if (type != FILE_TYPE_DISK) return false;
    } else if (attributes == INVALID_FILE_ATTRIBUTES) {
      return false;
    }
  }
  return ReplaceByRename(*name, bytes);
}

}  // namespace flox::platform
