#pragma once
// The field readers every section of a machine file is read with: each checks the type and
// range of one value and raises MachineFileError naming its place, such as
// "drives[2].identify.patches[0].offset: must be an integer from 0 to 511".
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/MachineFile.h"

namespace flox::platform::sim::machine_fields {

[[noreturn]] void Fault(const std::string& where, const std::string& what);
// "where.key" and "where[index]": the place of a member or an element.
std::string Member(const std::string& where, std::string_view key);
std::string Element(const std::string& where, std::size_t index);
const Json* Find(const Json& object, std::string_view key);
void RequireObject(const Json& node, const std::string& where);
// Every object that may carry a comment also gets it checked here: a comment is a text.
void CheckKeys(const Json& object, const std::string& where, std::initializer_list<std::string_view> allowed);
const Json& RequireArray(const Json& node, const std::string& where);
std::int64_t AsInteger(const Json& node, const std::string& where, std::int64_t min, std::int64_t max);
std::int64_t Integer(const Json& object, const std::string& where, std::string_view key, std::int64_t min,
                     std::int64_t max, std::int64_t fallback);
std::int64_t RequiredInteger(const Json& object, const std::string& where, std::string_view key, std::int64_t min,
                             std::int64_t max);
bool Boolean(const Json& object, const std::string& where, std::string_view key, bool fallback);
const std::string& AsString(const Json& node, const std::string& where);
// A text of the system code page (ISO-8859-1), as drives carry it.
std::string AnsiText(const Json& node, const std::string& where, std::size_t maxLength);
std::string OptionalAnsiText(const Json& object, const std::string& where, std::string_view key, std::size_t maxLength);
std::vector<std::uint8_t> HexBytes(const Json& node, const std::string& where, std::size_t minLength,
                                   std::size_t maxLength);
std::vector<std::uint32_t> WordList(const Json& node, const std::string& where, std::size_t maxCount);

}  // namespace flox::platform::sim::machine_fields
