// The system code page of a POSIX build is ISO-8859-1: every byte is the wide character of
// the same value, and a character beyond it becomes one '?'.
#include "platform/TextCodec.h"

namespace flox::platform {

std::string WideToAnsi(std::wstring_view text) { return UnitsToAnsi(text); }

std::wstring AnsiToWide(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (char c : text) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace flox::platform
