#pragma once
// A small checker for the part of JSON Schema that the documents in docs/ use: "type"
// (one name or a list), "enum", "required", "properties", "additionalProperties": false,
// "items", "minimum", "oneOf" and local "$ref"s to "#/$defs/NAME". A keyword outside that part is
// itself reported, so that a schema that grows past the checker cannot pass unchecked.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace flox::testing {

// Every place where the document breaks the schema, as "path: what"; empty when it
// conforms.
std::vector<std::string> SchemaViolations(const nlohmann::json& schema, const nlohmann::json& document);

}  // namespace flox::testing
