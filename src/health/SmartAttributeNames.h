#pragma once
// Names of SMART attributes: a general table, and per-customer tables that take precedence
// for the customers whose firmware gives some ids another meaning.
#include <cstdint>
#include <string>

namespace flox {

// The customer's own name for id when it has one, else the general name, else
// "Unknown_Attribute".
std::wstring GetSmartAttributeName(std::uint8_t id, std::int32_t customerCode);

}  // namespace flox
