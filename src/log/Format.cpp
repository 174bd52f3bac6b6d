/*
 * Builds the output in one pass over the pattern: ordinary characters are copied, and each '%' is
 * offered to ParseConversion, which fills a Conversion with flags, width, precision, length and
 * letter. The letter and the kind of the next argument together choose between the text path and
 * the integer path, and both finish in Pad, which applies the width. Arguments are taken strictly
 * in order. No state outlives a call.
 */
#include "log/Format.h"

#include <algorithm>

#include "platform/TextCodec.h"

namespace flox {
namespace {

// The parser only switches flags on and adds digits to width and precision, so each conversion
// needs a fresh object.
struct Conversion {
  bool leftAlign = false;
  bool plusSign = false;
  bool spaceSign = false;
  bool alternate = false;
  bool zeroPad = false;
  std::size_t width = 0;
  // Kept apart from the number because "%.0d" and "%d" differ: for the value 0 the first prints
  // nothing.
  bool hasPrecision = false;
  std::size_t precision = 0;
  std::size_t lengthBytes = 0;  // 0: the conversion's default (32 bits)
  wchar_t conversion = 0;
};

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Reads one conversion after '%'. Returns false when the text is not one
// this formatter knows; pos is then left untouched.
bool ParseConversion(std::wstring_view pattern, std::size_t& pos, Conversion& conv) {
  // The scan runs on a copy of the position, so a failure halfway leaves the caller's pos at the
  // character after '%'.
  std::size_t i = pos;
  for (; i < pattern.size(); ++i) {
    const wchar_t c = pattern[i];
    if (c == L'-') conv.leftAlign = true;
    else if (c == L'+') conv.plusSign = true;
    else if (c == L' ') conv.spaceSign = true;
    else if (c == L'#') conv.alternate = true;
    else if (c == L'0') conv.zeroPad = true;
    else break;
  }
  constexpr std::size_t kMaxWidth = 4096;  // a hostile width must not exhaust memory
  while (i < pattern.size() && IsDigit(pattern[i])) {
    // Clamping after each digit also keeps the multiplication from overflowing: "99999" goes 9,
    // 99, 999, 4096, 4096.
    conv.width = std::min(kMaxWidth, conv.width * 10 + static_cast<std::size_t>(pattern[i] - L'0'));
    ++i;
  }
  if (i < pattern.size() && pattern[i] == L'.') {
    // A '.' without digits counts as precision 0, as in printf.
    conv.hasPrecision = true;
    ++i;
    while (i < pattern.size() && IsDigit(pattern[i])) {
      conv.precision = std::min(kMaxWidth, conv.precision * 10 + static_cast<std::size_t>(pattern[i] - L'0'));
      ++i;
    }
  }
  // Longer prefixes are tested before the shorter ones they begin with. If "l" came before "ll",
  // the second 'l' would be read as the conversion letter and refused.
  const std::wstring_view rest = pattern.substr(i);
  if (rest.starts_with(L"I64")) {
    conv.lengthBytes = 8;
    i += 3;
  } else if (rest.starts_with(L"I32")) {
    conv.lengthBytes = 4;
    i += 3;
  } else if (rest.starts_with(L"ll")) {
    conv.lengthBytes = 8;
    i += 2;
  } else if (rest.starts_with(L"hh")) {
    conv.lengthBytes = 1;
    i += 2;
  } else if (!rest.empty() && rest[0] == L'h') {
    conv.lengthBytes = 2;
    ++i;
  } else if (!rest.empty() && (rest[0] == L'l' || rest[0] == L'w')) {
    conv.lengthBytes = rest[0] == L'l' ? 4 : 0;  // long is 32 bits in the Windows convention
    ++i;
  } else if (!rest.empty() && (rest[0] == L'z' || rest[0] == L'j' || rest[0] == L'I')) {
    conv.lengthBytes = 8;
    ++i;
  }
  // The pattern ended before a conversion letter, as in "50%" or "%08l".
  if (i >= pattern.size()) return false;
  const wchar_t c = pattern[i];
  switch (c) {
    case L'd':
    case L'i':
    case L'u':
    case L'x':
    case L'X':
    case L'o':
    case L'c':
    case L's':
    case L'S':
      conv.conversion = c;
      pos = i + 1;
      return true;
    default: return false;
  }
}

std::wstring Digits(std::uint64_t value, unsigned base, bool upper) {
  const wchar_t* digits = upper ? L"0123456789ABCDEF" : L"0123456789abcdef";
  std::wstring text;
  // The body runs at least once so that 0 gives "0" and not an empty text.
  do {
    text.push_back(digits[value % base]);
    value /= base;
  } while (value != 0);
  std::reverse(text.begin(), text.end());
  return text;
}

// Two's-complement view of a signed value in the conversion's width, the way printf
// reinterprets a signed argument under %u or %x.
std::uint64_t AsUnsigned(const FormatArg& arg, const Conversion& conv) {
  if (arg.kind() == FormatArg::Kind::Unsigned) return arg.unsignedValue();
  const auto raw = static_cast<std::uint64_t>(arg.signedValue());
  if (arg.signedValue() >= 0) return raw;
  const std::size_t bytes = conv.lengthBytes != 0 ? conv.lengthBytes : 4;
  // Eight bytes need no mask, and a shift by 64 would be undefined. Narrower widths cut the sign
  // extension: -1 gives FFFFFFFF under "%X" and FFFF under "%hX".
  if (bytes >= 8) return raw;
  return raw & ((std::uint64_t {1} << (bytes * 8)) - 1);
}

// signLength is the number of leading characters, a sign or "0x", that zero padding must go
// behind. Left alignment wins over zero padding, and a precision switches zero padding off.
void Pad(std::wstring& out, std::wstring body, const Conversion& conv, std::size_t signLength = 0) {
  if (body.size() >= conv.width) {
    out += body;
  } else if (conv.leftAlign) {
    out += body;
    out.append(conv.width - body.size(), L' ');
  } else if (conv.zeroPad && !conv.hasPrecision && conv.conversion != L's' && conv.conversion != L'S' &&
             conv.conversion != L'c') {
    // For -42 under "%05d" the body is "-42" and two zeros go in at position 1, giving "-0042".
    body.insert(signLength, conv.width - body.size(), L'0');
    out += body;
  } else {
    out.append(conv.width - body.size(), L' ');
    out += body;
  }
}

void FormatInteger(std::wstring& out, const FormatArg& arg, const Conversion& conv) {
  std::wstring sign;
  std::wstring digits;
  const wchar_t letter = conv.conversion;
  if (letter == L'd' || letter == L'i') {
    if (arg.kind() == FormatArg::Kind::Signed && arg.signedValue() < 0) {
      sign = L"-";
      // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose positive
      // counterpart does not fit a signed type.
      digits = Digits(0 - static_cast<std::uint64_t>(arg.signedValue()), 10, false);
    } else {
      digits = Digits(
          arg.kind() == FormatArg::Kind::Signed ? static_cast<std::uint64_t>(arg.signedValue()) : arg.unsignedValue(),
          10, false);
      if (conv.plusSign) sign = L"+";
      else if (conv.spaceSign) sign = L" ";
    }
  } else {
    const std::uint64_t value = AsUnsigned(arg, conv);
    const unsigned base = letter == L'u' ? 10 : letter == L'o' ? 8 : 16;
    digits = Digits(value, base, letter == L'X');
    // The prefix travels as the sign so that zeros land behind it: 255 under "%#06x" becomes
    // "0x00ff".
    if (conv.alternate && value != 0 && base == 16) sign = letter == L'X' ? L"0X" : L"0x";
    if (conv.alternate && base == 8) sign = L"0";
  }
  if (conv.hasPrecision && digits.size() < conv.precision) {
    // Precision counts digits alone, without the sign: -5 under "%.3d" becomes "-005".
    digits.insert(0, conv.precision - digits.size(), L'0');
  }
  if (conv.hasPrecision && conv.precision == 0 && digits == L"0") digits.clear();
  Pad(out, sign + digits, conv, sign.size());
}

// For text the precision is an upper limit, so "%.3s" cuts "abcdef" to "abc" before the width is
// applied.
void FormatTextValue(std::wstring& out, std::wstring text, const Conversion& conv) {
  if (conv.hasPrecision && text.size() > conv.precision) text.resize(conv.precision);
  Pad(out, std::move(text), conv);
}

// A number asked for as text comes out in plain decimal; 8-bit text is widened through the ANSI
// code page.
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
    // Must come before ParseConversion, which does not know '%' as a conversion letter.
    if (i + 1 < pattern.size() && pattern[i + 1] == L'%') {
      out.push_back(L'%');
      i += 2;
      continue;
    }
    Conversion conv;
    std::size_t pos = i + 1;
    // Only the '%' is consumed here, and the following characters are copied as ordinary text.
    // "%*d" ends up here too, so it prints as it stands and takes no argument.
    if (!ParseConversion(pattern, pos, conv)) {  // not a conversion: the '%' stands for itself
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
    if (conv.conversion == L's' || conv.conversion == L'S') {
      FormatTextValue(out, TextOf(arg), conv);
    } else if (conv.conversion == L'c') {
      if (IsText(arg)) {
        FormatTextValue(out, TextOf(arg), conv);
      } else {
        const std::uint64_t code =
            arg.kind() == FormatArg::Kind::Signed ? static_cast<std::uint64_t>(arg.signedValue()) : arg.unsignedValue();
        FormatTextValue(out, std::wstring(1, static_cast<wchar_t>(code & 0x10FFFF)), conv);
      }
    } else if (IsText(arg)) {
      // The argument's kind overrules the letter, so a text under "%d" never reaches the integer
      // code.
      FormatTextValue(out, TextOf(arg), conv);
    } else {
      FormatInteger(out, arg, conv);
    }
  }
  return out;
}

}  // namespace flox
