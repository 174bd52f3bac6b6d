#pragma once
// The one printf-style formatter of the system. Patterns follow the conventions of the
// platform's wide printf family: "%s" wide text, "%S" 8-bit text, "%d"/"%i", "%u",
// "%x"/"%X"/"%o" with flags ("-", "+", " ", "#", "0"), width and precision, length
// prefixes ("h", "hh", "l", "ll", "I64", "I32", "z", "j"), "%c" and "%%".
//
// Every argument travels with its type, so a pattern that does not fit its arguments
// cannot read foreign memory: a missing argument leaves the conversion as written, a
// number given to a text conversion prints as a number and a text given to a number
// conversion prints as text, surplus arguments are ignored.
#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace flox {

class FormatArg {
 public:
  enum class Kind { Signed, Unsigned, WideText, NarrowText };

  template <std::integral T>
  FormatArg(T value) {  // NOLINT(google-explicit-constructor): built from call arguments
    if constexpr (std::is_same_v<T, bool>) {
      kind_ = Kind::Signed;
      signed_ = value ? 1 : 0;
    } else if constexpr (std::is_signed_v<T>) {
      kind_ = Kind::Signed;
      signed_ = value;
      width_ = sizeof(T);
    } else {
      kind_ = Kind::Unsigned;
      unsigned_ = value;
      width_ = sizeof(T);
    }
  }
  template <typename E>
  requires std::is_enum_v<E> FormatArg(E value) : FormatArg(static_cast<std::underlying_type_t<E>>(value)) {}
  FormatArg(const wchar_t* text) : kind_(Kind::WideText), wide_(text ? text : L"(null)") {}
  FormatArg(const std::wstring& text) : kind_(Kind::WideText), wide_(text) {}
  FormatArg(std::wstring_view text) : kind_(Kind::WideText), wide_(text) {}
  FormatArg(const char* text) : kind_(Kind::NarrowText), narrow_(text ? text : "(null)") {}
  FormatArg(const std::string& text) : kind_(Kind::NarrowText), narrow_(text) {}
  FormatArg(std::string_view text) : kind_(Kind::NarrowText), narrow_(text) {}

  Kind kind() const { return kind_; }
  std::int64_t signedValue() const { return signed_; }
  std::uint64_t unsignedValue() const { return unsigned_; }
  std::size_t width() const { return width_; }
  std::wstring_view wide() const { return wide_; }
  std::string_view narrow() const { return narrow_; }

 private:
  Kind kind_ = Kind::Signed;
  std::int64_t signed_ = 0;
  std::uint64_t unsigned_ = 0;
  std::size_t width_ = 4;
  std::wstring_view wide_;
  std::string_view narrow_;
};

std::wstring FormatTextArgs(std::wstring_view pattern, std::span<const FormatArg> args);

template <typename... Args>
std::wstring FormatText(std::wstring_view pattern, const Args&... args) {
  const std::array<FormatArg, sizeof...(Args)> list {FormatArg(args)...};
  return FormatTextArgs(pattern, list);
}

}  // namespace flox
