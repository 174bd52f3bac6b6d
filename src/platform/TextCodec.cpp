#include "platform/TextCodec.h"

#include <cstdint>
#include <type_traits>

namespace flox::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kLastCodePoint = 0x10FFFF;

constexpr bool IsSurrogate(char32_t code) { return code >= 0xD800 && code <= 0xDFFF; }
constexpr bool IsHighSurrogate(char32_t code) { return code >= 0xD800 && code <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t code) { return code >= 0xDC00 && code <= 0xDFFF; }

// The code point at text[i] in UTF-8, i moved past it. An ill-formed sequence yields
// U+FFFD and consumes only its longest prefix that could have begun a well-formed
// sequence (at least one byte), so the byte that broke it is read again as a start.
char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  std::size_t continuations = 0;
  char32_t code = 0;
  // The allowed range of the first continuation byte is what excludes overlong forms
  // (E0, F0), surrogates (ED) and code points above U+10FFFF (F4).
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuations = 1;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuations = 2;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuations = 3;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kReplacement;  // a continuation byte, C0, C1 or F5..FF
  }
  for (std::size_t k = 0; k < continuations; ++k) {
    if (i >= text.size()) return kReplacement;
    const auto next = static_cast<unsigned char>(text[i]);
    if (next < low || next > high) return kReplacement;
    code = (code << 6) | (next & 0x3F);
    low = 0x80;
    high = 0xBF;
    ++i;
  }
  return code;
}

void EncodeUtf8(char32_t code, std::string& out) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// The code point at text[i] in UTF-16 or UTF-32, i moved past it; U+FFFD for a lone
// surrogate or a value that is no code point.
template <class Unit>
char32_t DecodeUnits(std::basic_string_view<Unit> text, std::size_t& i) {
  const auto code = static_cast<char32_t>(static_cast<std::make_unsigned_t<Unit>>(text[i++]));
  if constexpr (sizeof(Unit) == 2) {
    if (IsHighSurrogate(code) && i < text.size()) {
      const auto next = static_cast<char32_t>(static_cast<std::make_unsigned_t<Unit>>(text[i]));
      if (IsLowSurrogate(next)) {
        ++i;
        return 0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00);
      }
    }
  }
  return IsSurrogate(code) || code > kLastCodePoint ? kReplacement : code;
}

template <class Unit>
void EncodeUnits(char32_t code, std::basic_string<Unit>& out) {
  if constexpr (sizeof(Unit) == 2) {
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<Unit>(0xD800 + (code >> 10)));
      out.push_back(static_cast<Unit>(0xDC00 + (code & 0x3FF)));
      return;
    }
  }
  out.push_back(static_cast<Unit>(code));
}

}  // namespace

template <class Unit>
std::basic_string<Unit> Utf8ToUnits(std::string_view text) {
  std::basic_string<Unit> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) EncodeUnits<Unit>(DecodeUtf8(text, i), out);
  return out;
}

template <class Unit>
std::string UnitsToUtf8(std::basic_string_view<Unit> text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) EncodeUtf8(DecodeUnits(text, i), out);
  return out;
}

template <class Unit>
std::string UnitsToAnsi(std::basic_string_view<Unit> text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t code = DecodeUnits(text, i);
    out.push_back(code <= 0xFF ? static_cast<char>(code) : '?');
  }
  return out;
}

template std::u16string Utf8ToUnits<char16_t>(std::string_view);
template std::u32string Utf8ToUnits<char32_t>(std::string_view);
template std::wstring Utf8ToUnits<wchar_t>(std::string_view);
template std::string UnitsToUtf8<char16_t>(std::u16string_view);
template std::string UnitsToUtf8<char32_t>(std::u32string_view);
template std::string UnitsToUtf8<wchar_t>(std::wstring_view);
template std::string UnitsToAnsi<char16_t>(std::u16string_view);
template std::string UnitsToAnsi<char32_t>(std::u32string_view);
template std::string UnitsToAnsi<wchar_t>(std::wstring_view);

std::string WideToUtf8(std::wstring_view text) { return UnitsToUtf8(text); }

std::wstring Utf8ToWide(std::string_view text) { return Utf8ToUnits<wchar_t>(text); }

}  // namespace flox::platform
