#include "disk/IdentifyText.h"

#include <string>

#include "platform/TextCodec.h"

namespace flox {
namespace {

// White space as the C locale knows it; the identity fields are 8-bit texts, so the
// program's locale must not decide what is trimmed.
bool IsWhiteSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r'; }

}  // namespace

std::wstring TrimWhiteSpace(std::wstring_view text) {
  std::size_t end = text.size();
  while (end > 0 && IsWhiteSpace(text[end - 1])) --end;
  std::size_t start = 0;
  while (start < end && IsWhiteSpace(text[start])) ++start;
  return std::wstring(text.substr(start, end - start));
}

std::wstring ExtractIdentifyText(std::span<const std::uint8_t> field, IdentifyTextLayout layout) {
  std::string bytes(field.begin(), field.end());
  if (layout == IdentifyTextLayout::AtaSwapped) {
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  }
  const std::size_t zero = bytes.find('\0');
  if (zero != std::string::npos) bytes.resize(zero);
  return TrimWhiteSpace(platform::AnsiToWide(bytes));
}

}  // namespace flox
