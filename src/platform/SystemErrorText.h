#pragma once
// The operating system's own text for an error code of the Win32 numbering (the codes the
// storage stack reports), for messages that show the reason of a failure.
#include <cstdint>
#include <string>

namespace flox::platform {

// One line, without a trailing line break; empty when the system has no text for the code.
std::wstring SystemErrorText(std::uint32_t error);

}  // namespace flox::platform
