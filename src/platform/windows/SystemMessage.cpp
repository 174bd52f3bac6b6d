#include "platform/SystemMessage.h"

#include "platform/SystemErrorText.h"

namespace flox::platform {

// On Windows the codes are the system's own: its message table answers them.
std::wstring SystemMessageText(std::uint32_t win32Code) { return SystemErrorText(win32Code); }

}  // namespace flox::platform
