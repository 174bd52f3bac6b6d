/*
 * Turns a ChangeRecord into one line of JSON and reads such a line back. ChangeRecordLine writes
 * the same keys each time, with null for a value the record lacks, and ReadRecord asks for those
 * keys with at(), so the two must change together. The small readers throw on a missing key or a
 * wrong type, and ParseChangeRecordLine catches this and hands it on as text. IsCutOffLine parses
 * on its own, so that a caller can tell a half-written line from a spoilt one.
 */
#include "app/ChangeHistory.h"

#include <array>
#include <nlohmann/json.hpp>
#include <utility>

namespace flox {
namespace {

using Json = nlohmann::ordered_json;

// The format of a record; a reader refuses a record of another so that it never misreads one.
constexpr int kFormat = 1;

// Read in both directions: ChangeOutcomeName looks up the text, ReadOutcome the value. An outcome
// without a row here would be written as "failure", and changing a text makes lines already
// written with the old one unreadable.
constexpr std::array<std::pair<ChangeOutcome, const char*>, 5> kOutcomes {{
    {ChangeOutcome::Success, "success"},
    {ChangeOutcome::Failure, "failure"},
    {ChangeOutcome::Verified, "verified"},
    {ChangeOutcome::WaitingForPowerCycle, "waiting_for_power_cycle"},
    {ChangeOutcome::Reverted, "reverted"},
}};

// An absent value becomes an explicit null instead of a left-out key, since at() throws on a
// missing key.
template <typename T>
Json OrNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

Json HealthJson(const std::optional<HealthSnapshot>& health) {
  if (!health) return nullptr;
  // Starts as an array so that a snapshot without crossings is written as [], where a default Json
  // would stay null.
  Json crossings = Json::array();
  for (const ThresholdCrossing& crossing : health->thresholdCrossings) {
    crossings.push_back({{"id", crossing.id}, {"current", crossing.current}, {"threshold", crossing.threshold}});
  }
  return {{"verdict", health->verdict}, {"threshold_crossings", std::move(crossings)}};
}

// The readers below raise nlohmann's exceptions on a value of the wrong type or a missing
// key; ParseChangeRecordLine turns them into its problem text.
template <typename T>
std::optional<T> Optional(const Json& object, const char* key) {
  const Json& value = object.at(key);
  if (value.is_null()) return std::nullopt;
  return value.get<T>();
}

// Numbers are read only as the unsigned integers they were written as.
std::uint64_t Count(const Json& value, const char* what) {
  // The parser gives a non-negative whole number the unsigned type, so -1 and 1.5 are refused
  // here; get alone would convert them silently, -1 into 18446744073709551615.
  if (!value.is_number_unsigned()) throw std::invalid_argument(std::string(what) + ": must be an unsigned integer");
  return value.get<std::uint64_t>();
}

std::optional<std::uint64_t> OptionalCount(const Json& object, const char* key) {
  const Json& value = object.at(key);
  if (value.is_null()) return std::nullopt;
  return Count(value, key);
}

int SmallNumber(const Json& value, const char* what) {
  const std::uint64_t number = Count(value, what);
  // Checked before the cast, so that nothing is narrowed: 65535 passes, 65536 is refused. The
  // writer has no such check, so a record's int fields must lie in 0 to 65535 to be read back.
  if (number > 0xFFFF) throw std::invalid_argument(std::string(what) + ": is out of range");
  return static_cast<int>(number);
}

std::string Text(const Json& object, const char* key) {
  const Json& value = object.at(key);
  if (!value.is_string()) throw std::invalid_argument(std::string(key) + ": must be a text");
  return value.get<std::string>();
}

std::optional<std::string> OptionalText(const Json& object, const char* key) {
  if (object.at(key).is_null()) return std::nullopt;
  return Text(object, key);
}

// A null gives no snapshot, which stays distinct from a snapshot with an empty list of crossings.
std::optional<HealthSnapshot> ReadHealth(const Json& object, const char* key) {
  const Json& value = object.at(key);
  if (value.is_null()) return std::nullopt;
  HealthSnapshot health;
  health.verdict = Text(value, "verdict");
  for (const Json& crossing : value.at("threshold_crossings")) {
    health.thresholdCrossings.push_back({SmallNumber(crossing.at("id"), "id"),
                                         SmallNumber(crossing.at("current"), "current"),
                                         SmallNumber(crossing.at("threshold"), "threshold")});
  }
  return health;
}

ChangeOutcome ReadOutcome(const std::string& name) {
  for (const auto& [outcome, text] : kOutcomes) {
    if (name == text) return outcome;
  }
  throw std::invalid_argument("outcome: \"" + name + "\" is not one this program knows");
}

ChangeRecord ReadRecord(const Json& line) {
  if (!line.is_object()) throw std::invalid_argument("is not a JSON object");
  // Comes before the other fields, so that a record of another format is refused for its format
  // and not for some key it lacks. Compared in 64 bits: 4294967297 is not cut down to 1.
  if (!line.at("format").is_number_unsigned() || line.at("format").get<std::uint64_t>() != kFormat) {
    throw std::invalid_argument("format: this program reads records of format " + std::to_string(kFormat));
  }
  ChangeRecord record;
  record.time = Text(line, "time");
  record.host = Text(line, "host");
  record.program = Text(line, "program");
  record.version = Text(line, "version");
  record.command = Text(line, "command");
  const Json& drive = line.at("drive");
  record.driveNumber = SmallNumber(drive.at("number"), "drive.number");
  record.bus = Text(drive, "bus");
  record.model = Text(drive, "model");
  record.serial = Text(drive, "serial");
  record.wwn = OptionalText(drive, "wwn");
  record.revisionBefore = Text(line, "revision_before");
  record.targetRevision = OptionalText(line, "target_revision");
  const Json& image = line.at("image");
  if (!image.is_null()) {
    record.imageSha256 = Text(image, "sha256");
    record.imageLength = Count(image.at("length"), "image.length");
  }
  record.outcome = ReadOutcome(Text(line, "outcome"));
  record.stage = OptionalText(line, "stage");
  record.reason = OptionalText(line, "reason");
  record.newRevisionRunning = line.at("new_revision_running").get<bool>();
  record.powerCycles = OptionalCount(line, "power_cycles");
  record.powerOnHours = OptionalCount(line, "power_on_hours");
  record.healthBefore = ReadHealth(line, "health_before");
  record.healthAfter = ReadHealth(line, "health_after");
  for (const Json& change : line.at("changed_attributes")) {
    record.changedAttributes.push_back(
        {SmallNumber(change.at("id"), "id"), Count(change.at("before"), "before"), Count(change.at("after"), "after")});
  }
  return record;
}

}  // namespace

const char* ChangeOutcomeName(ChangeOutcome outcome) {
  for (const auto& [value, text] : kOutcomes) {
    if (value == outcome) return text;
  }
  return "failure";
}

std::string ChangeRecordLine(const ChangeRecord& record) {
  Json line;
  line["format"] = kFormat;
  line["time"] = record.time;
  line["host"] = record.host;
  line["program"] = record.program;
  line["version"] = record.version;
  line["command"] = record.command;
  line["drive"] = {{"number", record.driveNumber},
                   {"bus", record.bus},
                   {"model", record.model},
                   {"serial", record.serial},
                   {"wwn", OrNull(record.wwn)}};
  line["revision_before"] = record.revisionBefore;
  line["target_revision"] = OrNull(record.targetRevision);
  // The hash decides whether there is an image: a length without a hash is not written, and a hash
  // without a length gets the length 0, which reads back as 0 and not as absent.
  line["image"] = record.imageSha256
                      ? Json {{"sha256", *record.imageSha256}, {"length", record.imageLength.value_or(0)}}
                      : Json(nullptr);
  line["outcome"] = ChangeOutcomeName(record.outcome);
  line["stage"] = OrNull(record.stage);
  line["reason"] = OrNull(record.reason);
  line["new_revision_running"] = record.newRevisionRunning;
  line["power_cycles"] = OrNull(record.powerCycles);
  line["power_on_hours"] = OrNull(record.powerOnHours);
  line["health_before"] = HealthJson(record.healthBefore);
  line["health_after"] = HealthJson(record.healthAfter);
  Json changes = Json::array();
  for (const AttributeChange& change : record.changedAttributes) {
    changes.push_back({{"id", change.id}, {"before", change.before}, {"after", change.after}});
  }
  line["changed_attributes"] = std::move(changes);
  // No indentation: one line. Invalid UTF-8 becomes U+FFFD instead of failing the dump.
  return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Keys that ReadRecord does not ask for are ignored. Json::exception covers bad syntax, missing
// keys and wrong types; std::invalid_argument comes from the readers' own checks.
std::optional<ChangeRecord> ParseChangeRecordLine(const std::string& line, std::string& problem) {
  problem.clear();
  try {
    return ReadRecord(Json::parse(line));
  } catch (const Json::exception& e) {
    problem = e.what();
  } catch (const std::invalid_argument& e) {
    problem = e.what();
  }
  return std::nullopt;
}

// For example, {"format":1 has 11 bytes and the parser fails at byte 12, so it is cut off; {"a":x}
// has 7 bytes and fails at byte 6, so it is spoilt. An empty line is answered first, because the
// parser would fail past its end as well.
bool IsCutOffLine(const std::string& line) {
  if (line.empty()) return false;
  try {
    const Json parsed = Json::parse(line);
    return false;
  } catch (const Json::parse_error& e) {
    // The parser fails only when it reads past the last byte: everything before fitted.
    return e.byte > line.size();
  } catch (const Json::exception&) {
  }
  return false;
}

}  // namespace flox
