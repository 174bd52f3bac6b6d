#pragma once
// The file a command is given, checked before any command goes to the drive: a file it
// reads must be there, readable and not empty; a file it writes needs a folder to go into
// and must not name a folder itself. A refusal is said on the error stream and written to
// the log.
#include <string>

#include "service/ServiceCommand.h"

namespace flox::service {

bool InputFileUsable(ServiceRun& run, const std::wstring& path);
bool OutputFileUsable(ServiceRun& run, const std::wstring& path);

}  // namespace flox::service
