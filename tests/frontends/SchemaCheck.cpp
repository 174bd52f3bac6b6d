/*
 * Walks a JSON schema and a document side by side and gathers the breaches it finds as lines of
 * text. SchemaViolations starts a Checker at the document's root; Check applies the keywords to
 * one value, and object members and array elements come back to it with a longer path. The Checker
 * keeps the whole schema beside the part being applied, because references are looked up from its
 * root. The alternatives of a oneOf run in Checkers of their own, so that their findings reach the
 * result only when one is chosen.
 */
#include "SchemaCheck.h"

#include <algorithm>
#include <set>

namespace flox::testing {
namespace {

using nlohmann::json;

// Signed and unsigned integers both count as "integer", but a number parsed from 3.0 is floating
// point and counts only as "number". A type name outside this list matches no value, so a misspelt
// type shows up as a violation.
bool HasType(const json& value, const std::string& type) {
  if (type == "null") return value.is_null();
  if (type == "boolean") return value.is_boolean();
  if (type == "integer") return value.is_number_integer();
  if (type == "number") return value.is_number();
  if (type == "string") return value.is_string();
  if (type == "array") return value.is_array();
  if (type == "object") return value.is_object();
  return false;
}

class Checker {
 public:
  explicit Checker(const json& root) : root_(root) {}

  void Check(const json& schema, const json& value, const std::string& path) {
    static const std::set<std::string> known {"$schema", "title",   "description", "$defs",      "$ref",
                                              "type",    "enum",    "required",    "properties", "additionalProperties",
                                              "items",   "minimum", "oneOf"};
    for (const auto& [key, unused] : schema.items()) {
      if (known.count(key) == 0) Report(path, "the checker does not know the keyword " + key);
    }
    // The target is checked first, and the keywords beside the reference still apply afterwards.
    // The prefix has 8 characters, so "#/$defs/drive" looks up "drive".
    if (schema.contains("$ref")) {
      const std::string ref = schema["$ref"];
      const std::string prefix = "#/$defs/";
      if (!ref.starts_with(prefix) || !root_["$defs"].contains(ref.substr(prefix.size()))) {
        Report(path, "unknown reference " + ref);
        return;
      }
      Check(root_["$defs"][ref.substr(prefix.size())], value, path);
    }
    if (schema.contains("oneOf")) CheckOneOf(schema["oneOf"], value, path);
    if (schema.contains("type")) {
      const json types = schema["type"].is_array() ? schema["type"] : json::array({schema["type"]});
      if (std::none_of(types.begin(), types.end(), [&](const json& type) { return HasType(value, type); })) {
        Report(path, "is " + value.dump() + ", not of type " + schema["type"].dump());
        // A value of the wrong type gets this one report. Going on could add others that only
        // follow from it, and so change which oneOf alternative has the fewest.
        return;
      }
    }
    if (schema.contains("enum") &&
        std::find(schema["enum"].begin(), schema["enum"].end(), value) == schema["enum"].end()) {
      Report(path, value.dump() + " is not one of " + schema["enum"].dump());
    }
    if (schema.contains("minimum") && value.is_number() && value.get<double>() < schema["minimum"].get<double>()) {
      Report(path, "is below " + schema["minimum"].dump());
    }
    if (value.is_object()) CheckObject(schema, value, path);
    if (value.is_array() && schema.contains("items")) {
      for (std::size_t i = 0; i < value.size(); ++i)
        Check(schema["items"], value[i], path + "[" + std::to_string(i) + "]");
    }
  }

  std::vector<std::string> violations;

 private:
  // Exactly one alternative must hold. When none does, the violations of the one that
  // came closest are told, so that a report that is almost right says where it is wrong.
  void CheckOneOf(const json& alternatives, const json& value, const std::string& path) {
    std::vector<std::vector<std::string>> found;
    for (const json& alternative : alternatives) {
      Checker inner(root_);
      inner.Check(alternative, value, path);
      found.push_back(std::move(inner.violations));
    }
    const auto holding = std::count_if(found.begin(), found.end(), [](const auto& v) { return v.empty(); });
    if (holding == 1) return;
    if (holding > 1) {
      Report(path, "matches more than one of oneOf");
      return;
    }
    // The fewest violations win, and a tie goes to the earlier alternative: counts of 3, 1 and 1
    // pick the second.
    const auto closest =
        std::min_element(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
    if (closest == found.end()) {
      Report(path, "oneOf has no alternative");
      return;
    }
    violations.insert(violations.end(), closest->begin(), closest->end());
  }

  void CheckObject(const json& schema, const json& value, const std::string& path) {
    for (const json& key : schema.value("required", json::array())) {
      if (!value.contains(key.get<std::string>())) Report(path, "lacks " + key.get<std::string>());
    }
    // Only an explicit false forbids members that "properties" does not name; without the keyword
    // they pass unchecked.
    const json properties = schema.value("properties", json::object());
    for (const auto& [key, member] : value.items()) {
      if (properties.contains(key)) {
        Check(properties[key], member, path + "." + key);
      } else if (schema.value("additionalProperties", true) == false) {
        Report(path, "has the unknown key " + key);
      }
    }
  }

  void Report(const std::string& path, const std::string& what) { violations.push_back(path + ": " + what); }

  // Refers to the caller's schema without copying it, so the schema must outlive the Checker.
  // Inner Checkers share it.
  const json& root_;
};

}  // namespace

std::vector<std::string> SchemaViolations(const nlohmann::json& schema, const nlohmann::json& document) {
  Checker checker(schema);
  checker.Check(schema, document, "$");
  return checker.violations;
}

}  // namespace flox::testing
