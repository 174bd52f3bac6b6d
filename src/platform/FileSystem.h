#pragma once
// Operating-system services around files, the program's own location and local time.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace flox::platform {

// The separator of directory names in a path on this platform.
inline constexpr wchar_t kPathSeparator = L'/';

// Full path of the running program file.
std::wstring ModuleFilePath();

// Appends bytes to the file at path in one write: opened for writing, shared, created
// when missing, existing content kept, closed again. False when it cannot be opened or
// written.
bool AppendToSharedFile(std::wstring_view path, std::string_view bytes);

bool FileExists(std::wstring_view path);
std::optional<std::vector<std::uint8_t>> ReadWholeFile(std::wstring_view path);
// Replaces the file's content atomically (write to a sibling, then rename).
bool ReplaceFile(std::wstring_view path, std::string_view bytes);

// The current local time formatted with a strftime pattern; empty when formatting fails.
std::wstring LocalTimeText(const char* pattern);

}  // namespace flox::platform
