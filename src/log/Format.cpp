#include "log/Format.h"

#include <algorithm>

#include "platform/TextCodec.h"

namespace flox {
namespace {

struct Spec {
  bool leftAlign = false;
  bool plusSign = false;
  bool spaceSign = false;
  bool alternate = false;
  bool zeroPad = false;
  std::size_t width = 0;
  bool hasPrecision = false;
  std::size_t precision = 0;
  std::size_t lengthBytes = 0;  // 0: the conversion's default (32 bits)
  wchar_t conversion = 0;
};

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Reads one conversion specification after '%'. Returns false when the text is not one
// this formatter knows; pos is then left untouched.
bool ParseSpec(std::wstring_view pattern, std::size_t& pos, Spec& spec) {
  std::size_t i = pos;
  for (; i < pattern.size(); ++i) {
    const wchar_t c = pattern[i];
    if (c == L'-') spec.leftAlign = true;
    else if (c == L'+') spec.plusSign = true;
    else if (c == L' ') spec.spaceSign = true;
    else if (c == L'#') spec.alternate = true;
    else if (c == L'0') spec.zeroPad = true;
    else break;
  }
  constexpr std::size_t kMaxWidth = 4096;  // a hostile width must not exhaust memory
  while (i < pattern.size() && IsDigit(pattern[i])) {
    spec.width = std::min(kMaxWidth, spec.width * 10 + static_cast<std::size_t>(pattern[i] - L'0'));
    ++i;
  }
  if (i < pattern.size() && pattern[i] == L'.') {
    spec.hasPrecision = true;
    ++i;
    while (i < pattern.size() && IsDigit(pattern[i])) {
      spec.precision =
          std::min(kMaxWidth, spec.precision * 10 + static_cast<std::size_t>(pattern[i] - L'0'));
      ++i;
    }
  }
  const std::wstring_view rest = pattern.substr(i);
  if (rest.starts_with(L"I64")) {
    spec.lengthBytes = 8;
    i += 3;
  } else if (rest.starts_with(L"I32")) {
    spec.lengthBytes = 4;
    i += 3;
  } else if (rest.starts_with(L"ll")) {
    spec.lengthBytes = 8;
    i += 2;
  } else if (rest.starts_with(L"hh")) {
    spec.lengthBytes = 1;
    i += 2;
  } else if (!rest.empty() && rest[0] == L'h') {
    spec.lengthBytes = 2;
    ++i;
  } else if (!rest.empty() && (rest[0] == L'l' || rest[0] == L'w')) {
    spec.lengthBytes = rest[0] == L'l' ? 4 : 0;  // long is 32 bits in the Windows convention
    ++i;
  } else if (!rest.empty() && (rest[0] == L'z' || rest[0] == L'j' || rest[0] == L'I')) {
    spec.lengthBytes = 8;
    ++i;
  }
  if (i >= pattern.size()) return false;
  const wchar_t c = pattern[i];
  switch (c) {
    case L'd': case L'i': case L'u': case L'x': case L'X': case L'o':
    case L'c': case L's': case L'S':
      spec.conversion = c;
      pos = i + 1;
      return true;
    default:
      return false;
  }
}

std::wstring Digits(std::uint64_t value, unsigned base, bool upper) {
  const wchar_t* digits = upper ? L"0123456789ABCDEF" : L"0123456789abcdef";
  std::wstring text;
  do {
    text.push_back(digits[value % base]);
    value /= base;
  } while (value != 0);
  std::reverse(text.begin(), text.end());
  return text;
}

// Two's-complement view of a signed value in the conversion's width, the way printf
// reinterprets a signed argument under %u or %x.
std::uint64_t AsUnsigned(const FormatArg& arg, const Spec& spec) {
  if (arg.kind() == FormatArg::Kind::Unsigned) return arg.unsignedValue();
  const auto raw = static_cast<std::uint64_t>(arg.signedValue());
  if (arg.signedValue() >= 0) return raw;
  const std::size_t bytes = spec.lengthBytes != 0 ? spec.lengthBytes : 4;
  if (bytes >= 8) return raw;
  return raw & ((std::uint64_t {1} << (bytes * 8)) - 1);
}

void Pad(std::wstring& out, std::wstring body, const Spec& spec, std::size_t signLength = 0) {
  if (body.size() >= spec.width) {
    out += body;
  } else if (spec.leftAlign) {
    out += body;
    out.append(spec.width - body.size(), L' ');
  } else if (spec.zeroPad && !spec.hasPrecision && spec.conversion != L's' &&
             spec.conversion != L'S' && spec.conversion != L'c') {
    body.insert(signLength, spec.width - body.size(), L'0');
    out += body;
  } else {
    out.append(spec.width - body.size(), L' ');
    out += body;
  }
}

void FormatInteger(std::wstring& out, const FormatArg& arg, const Spec& spec) {
  std::wstring sign;
  std::wstring digits;
  const wchar_t conv = spec.conversion;
  if (conv == L'd' || conv == L'i') {
    if (arg.kind() == FormatArg::Kind::Signed && arg.signedValue() < 0) {
      sign = L"-";
      digits = Digits(0 - static_cast<std::uint64_t>(arg.signedValue()), 10, false);
    } else {
      digits = Digits(arg.kind() == FormatArg::Kind::Signed
                          ? static_cast<std::uint64_t>(arg.signedValue())
                          : arg.unsignedValue(),
                      10, false);
      if (spec.plusSign) sign = L"+";
      else if (spec.spaceSign) sign = L" ";
    }
  } else {
    const std::uint64_t value = AsUnsigned(arg, spec);
    const unsigned base = conv == L'u' ? 10 : conv == L'o' ? 8 : 16;
    digits = Digits(value, base, conv == L'X');
    if (spec.alternate && value != 0 && base == 16) sign = conv == L'X' ? L"0X" : L"0x";
    if (spec.alternate && base == 8) sign = L"0";
  }
  if (spec.hasPrecision && digits.size() < spec.precision) {
    digits.insert(0, spec.precision - digits.size(), L'0');
  }
  if (spec.hasPrecision && spec.precision == 0 && digits == L"0") digits.clear();
  Pad(out, sign + digits, spec, sign.size());
}

void FormatTextValue(std::wstring& out, std::wstring text, const Spec& spec) {
  if (spec.hasPrecision && text.size() > spec.precision) text.resize(spec.precision);
  Pad(out, std::move(text), spec);
}

std::wstring TextOf(const FormatArg& arg) {
  switch (arg.kind()) {
    case FormatArg::Kind::WideText: return std::wstring(arg.wide());
    case FormatArg::Kind::NarrowText: return platform::AnsiToWide(arg.narrow());
    case FormatArg::Kind::Signed: return std::to_wstring(arg.signedValue());
    case FormatArg::Kind::Unsigned: return std::to_wstring(arg.unsignedValue());
  }
  return {};
}

bool IsText(const FormatArg& arg) {
  return arg.kind() == FormatArg::Kind::WideText || arg.kind() == FormatArg::Kind::NarrowText;
}

}  // namespace

std::wstring FormatTextArgs(std::wstring_view pattern, std::span<const FormatArg> args) {
  std::wstring out;
  out.reserve(pattern.size() + 16 * args.size());
  std::size_t next = 0;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const wchar_t c = pattern[i];
    if (c != L'%') {
      out.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == L'%') {
      out.push_back(L'%');
      i += 2;
      continue;
    }
    Spec spec;
    std::size_t pos = i + 1;
    if (!ParseSpec(pattern, pos, spec)) {  // not a conversion: the '%' stands for itself
      out.push_back(L'%');
      ++i;
      continue;
    }
    if (next >= args.size()) {  // no argument left: keep the conversion as written
      out.append(pattern.substr(i, pos - i));
      i = pos;
      continue;
    }
    const FormatArg& arg = args[next++];
    i = pos;
    if (spec.conversion == L's' || spec.conversion == L'S') {
      FormatTextValue(out, TextOf(arg), spec);
    } else if (spec.conversion == L'c') {
      if (IsText(arg)) {
        FormatTextValue(out, TextOf(arg), spec);
      } else {
        const std::uint64_t code = arg.kind() == FormatArg::Kind::Signed
                                       ? static_cast<std::uint64_t>(arg.signedValue())
                                       : arg.unsignedValue();
        FormatTextValue(out, std::wstring(1, static_cast<wchar_t>(code & 0x10FFFF)), spec);
      }
    } else if (IsText(arg)) {
      FormatTextValue(out, TextOf(arg), spec);
    } else {
      FormatInteger(out, arg, spec);
    }
  }
  return out;
}

}  // namespace flox
