/*
 * Takes single values out of the parsed JSON and throws MachineFileError at the first one of the
 * wrong type or range. The caller passes the place of the enclosing object as text; Member and
 * Element lengthen it on the way down, and Fault puts it before the message. Integer,
 * RequiredInteger and OptionalAnsiText look a key up with Find and leave the checks to the reader
 * of the bare value. A missing key thus ends in a fallback or a fault, while a wrong value is a
 * fault either way.
 */
#include "platform/sim/MachineFields.h"

#include <algorithm>

#include "platform/TextCodec.h"
#include "platform/sim/HexText.h"

namespace flox::platform::sim::machine_fields {

// The root object has an empty place, so its faults show the bare message without a leading colon.
[[noreturn]] void Fault(const std::string& where, const std::string& what) {
  throw MachineFileError {where.empty() ? what : where + ": " + what};
}

std::string Member(const std::string& where, std::string_view key) {
  return where.empty() ? std::string(key) : where + "." + std::string(key);
}

std::string Element(const std::string& where, std::size_t index) { return where + "[" + std::to_string(index) + "]"; }

// A key whose value is JSON null still gives a pointer, so it counts as present and fails its
// reader's type check. The pointer leads into object and must not outlive it.
const Json* Find(const Json& object, std::string_view key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

void RequireObject(const Json& node, const std::string& where) {
  if (!node.is_object()) Fault(where, "must be an object");
}

// "comment" has no exemption: it must stand in allowed too, or it is reported as unknown.
void CheckKeys(const Json& object, const std::string& where, std::initializer_list<std::string_view> allowed) {
  RequireObject(object, where);
  for (const auto& item : object.items()) {
    if (std::find(allowed.begin(), allowed.end(), item.key()) == allowed.end()) {
      Fault(Member(where, item.key()), "unknown key");
    }
    if (item.key() == "comment" && !item.value().is_string()) Fault(Member(where, "comment"), "must be a text");
  }
}

const Json& RequireArray(const Json& node, const std::string& where) {
  if (!node.is_array()) Fault(where, "must be an array");
  return node;
}

std::int64_t AsInteger(const Json& node, const std::string& where, std::int64_t min, std::int64_t max) {
  const std::string range = "must be an integer from " + std::to_string(min) + " to " + std::to_string(max);
  if (!node.is_number_integer()) Fault(where, range);
  // Must come before the signed read, where 18446744073709551615 would turn into -1 and pass if
  // min is negative. The cast needs max to be zero or more.
  if (node.is_number_unsigned() && node.get<std::uint64_t>() > static_cast<std::uint64_t>(max)) Fault(where, range);
  const std::int64_t value = node.get<std::int64_t>();
  if (value < min || value > max) Fault(where, range);
  return value;
}

std::int64_t Integer(const Json& object, const std::string& where, std::string_view key, std::int64_t min,
                     std::int64_t max, std::int64_t fallback) {
  const Json* node = Find(object, key);
  return node == nullptr ? fallback : AsInteger(*node, Member(where, key), min, max);
}

std::int64_t RequiredInteger(const Json& object, const std::string& where, std::string_view key, std::int64_t min,
                             std::int64_t max) {
  const Json* node = Find(object, key);
  if (node == nullptr) Fault(where, "\"" + std::string(key) + "\" is missing");
  return AsInteger(*node, Member(where, key), min, max);
}

bool Boolean(const Json& object, const std::string& where, std::string_view key, bool fallback) {
  const Json* node = Find(object, key);
  if (node == nullptr) return fallback;
  if (!node->is_boolean()) Fault(Member(where, key), "must be true or false");
  return node->get<bool>();
}

// The result refers to the text inside node, so node must outlive it.
const std::string& AsString(const Json& node, const std::string& where) {
  if (!node.is_string()) Fault(where, "must be a text");
  return node.get_ref<const std::string&>();
}

std::string AnsiText(const Json& node, const std::string& where, std::size_t maxLength) {
  const std::wstring wide = Utf8ToWide(AsString(node, where));
  if (std::any_of(wide.begin(), wide.end(), [](wchar_t c) { return c > 0xFF; })) {
    Fault(where, "has a character outside ISO-8859-1");
  }
  // Counted after decoding, in characters: an e with an acute accent is two bytes of UTF-8 in the
  // file but one byte in a drive's field.
  if (wide.size() > maxLength) Fault(where, "is longer than " + std::to_string(maxLength) + " characters");
  return WideToAnsi(wide);
}

std::string OptionalAnsiText(const Json& object, const std::string& where, std::string_view key,
                             std::size_t maxLength) {
  const Json* node = Find(object, key);
  return node == nullptr ? std::string() : AnsiText(*node, Member(where, key), maxLength);
}

std::vector<std::uint8_t> HexBytes(const Json& node, const std::string& where, std::size_t minLength,
                                   std::size_t maxLength) {
  const auto bytes = ParseHex(AsString(node, where));
  if (!bytes) Fault(where, "must be hexadecimal digits, two a byte");
  // An empty text parses to no bytes, so minLength alone decides whether it is accepted.
  if (bytes->size() < minLength || bytes->size() > maxLength) {
    Fault(where, minLength == maxLength
                     ? "must hold exactly " + std::to_string(maxLength) + " bytes"
                     : "must hold " + std::to_string(minLength) + " to " + std::to_string(maxLength) + " bytes");
  }
  return *bytes;
}

std::vector<std::uint32_t> WordList(const Json& node, const std::string& where, std::size_t maxCount) {
  if (RequireArray(node, where).size() > maxCount)
    Fault(where, "holds more than " + std::to_string(maxCount) + " values");
  std::vector<std::uint32_t> words;
  for (std::size_t i = 0; i < node.size(); ++i) {
    // The upper bound is the largest 32-bit value, so the cast loses nothing.
    words.push_back(static_cast<std::uint32_t>(AsInteger(node[i], Element(where, i), 0, 0xFFFFFFFFll)));
  }
  return words;
}

}  // namespace flox::platform::sim::machine_fields
