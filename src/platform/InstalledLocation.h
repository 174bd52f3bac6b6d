#pragma once
// Where the log of a program goes when the system's package manager installed it. A
// program in a folder of the system's programs must not write its log there (a root
// program writing into /usr/bin); it logs into a folder of the system's log area instead.
// Elsewhere (a build folder, a copy on a USB stick) the log stays beside the program.
#include <optional>
#include <string>
#include <string_view>

namespace flox::platform {

// The folder for the log of a program that runs from programDirectory, when that is a
// folder of installed programs; nothing otherwise.
std::optional<std::wstring> InstalledLogDirectory(std::wstring_view programDirectory);

// The folder for the change history of a program that runs from programDirectory, when that
// is a folder of installed programs (the history is the program's state, not a log); nothing
// otherwise.
std::optional<std::wstring> InstalledHistoryDirectory(std::wstring_view programDirectory);

// Makes the log folder (or the history's) when it is missing, readable by its owner's group and nobody else.
// True when the folder exists afterwards.
bool MakeLogDirectory(std::wstring_view path);

}  // namespace flox::platform
