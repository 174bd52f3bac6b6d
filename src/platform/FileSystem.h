#pragma once
// Operating-system services around files, the program's own location, the computer's name
// and local time.
// Portable interface; each operating system implements it in its own folder (posix/).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace flox::platform {

// The separator of directory names in a path on this platform.
extern const wchar_t kPathSeparator;

// The name the operating system is given for a path; nothing when the path cannot name a
// file as it stands: empty, holding a NUL, or holding U+FFFD (bytes that were not valid
// text when it was read) or anything else that does not convert to the system's form
// and back unchanged. Every function here refuses such a path as one it cannot open.
std::optional<std::string> FileSystemName(std::wstring_view path);

// Full path of the running program file.
std::wstring ModuleFilePath();

// Appends bytes to the file at path in one write call: opened for writing, shared, created
// when missing, existing content kept, synced to the disk, closed again. False when it
// cannot be opened or written; bytes that could be written only in part are taken back,
// so the file never ends in half of them. What it opens follows the rule of ReplaceFile: a
// regular file, or a new one where nothing is (never made through a link to nothing); a
// character device or a FIFO somebody reads (one nobody reads is refused at once); a link
// of the system's or the user's own to one of those, or to the program's own standard
// output or error (/dev/stderr while standard error goes to a file). Nothing else.
bool AppendToSharedFile(std::wstring_view path, std::string_view bytes);
// Appends one line (which ends in a newline) as AppendToSharedFile does, to a file of lines
// that is only ever appended to. When the file does not end in a newline (a writer was
// killed in the middle of its line), a newline goes first in the same write, so that the
// cut-off line stays alone on its line and the new one is whole on its own.
// reason, when given, receives why the line could not be written: the system's text for
// its error ("No such file or directory"), or what kept the file from being opened ("it is
// a link to a file, which is not followed").
bool AppendLineToSharedFile(std::wstring_view path, std::string_view line, std::wstring* reason = nullptr);

bool FileExists(std::wstring_view path);
// Writes a whole file, the one rule of every writer of the programs (exports, reports,
// machine files). A regular file, or a path that names nothing yet, is replaced atomically:
// written to a new sibling file of a short name of its own (created, never opened through
// an existing name, so that a name of 255 bytes can be replaced too), then renamed over
// the path. The new file keeps the owner and mode of the file it replaces, or takes the
// mode of a new file under the user's umask. A character device or a FIFO
// that somebody reads takes the bytes in place and stays what it was (/dev/null,
// /dev/stdout, a pipe). A symbolic link is followed only to such a device or FIFO, and
// only when it belongs to the system or to the user running the program. Everything else
// is refused and left as it was: a folder, a block device, a socket, a FIFO nobody reads,
// a link to a file or to nothing.
bool ReplaceFile(std::wstring_view path, std::string_view bytes);

// The name of this computer on the network; empty when the system does not tell it.
std::wstring HostName();

// The current local time formatted with a strftime pattern; empty when formatting fails.
std::wstring LocalTimeText(const char* pattern);

}  // namespace flox::platform
