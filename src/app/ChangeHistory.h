#pragma once
// The change history of a computer: one record for every drive a run wrote to (or, later,
// checked), kept one JSON object a line in a file that is only ever appended to
// (docs/history.schema.json), so that months later an administrator can still tell which
// run changed a drive, what it ran before and whether the new firmware ever started.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace flox {

// How the run judged its work on the drive, or what a later check found.
enum class ChangeOutcome {
  Success,               // the drive took everything the run sent
  Failure,               // the run failed on the drive (stage and reason say where and why)
  Verified,              // a check found the drive running the target revision
  WaitingForPowerCycle,  // a check found the old revision and no power cycle since
  Reverted,              // a check found the old revision after a power cycle
};

// An attribute at or below its non-zero threshold.
struct ThresholdCrossing {
  int id = 0;
  int current = 0;
  int threshold = 0;
  bool operator==(const ThresholdCrossing&) const = default;
};

// The drive's health as SMART told it at one moment.
struct HealthSnapshot {
  std::string verdict;  // "Healthy Drive", "Need to Replace"
  std::vector<ThresholdCrossing> thresholdCrossings;
  bool operator==(const HealthSnapshot&) const = default;
};

// An attribute whose raw value differs between the snapshot before and after.
struct AttributeChange {
  int id = 0;
  std::uint64_t before = 0;
  std::uint64_t after = 0;
  bool operator==(const AttributeChange&) const = default;
};

struct ChangeRecord {
  std::string time;     // local time, ISO 8601 with UTC offset
  std::string host;     // the computer's host name
  std::string program;  // "flox", "flox-service", ...
  std::string version;
  std::string command;  // "update", "nvme-update", "set-serial", "verify", ...
  // The drive, as the run found it.
  int driveNumber = 0;
  std::string bus;  // as the run report's bus_route: "ata", "sat", "csmi", "nvme", ...
  std::string model;
  std::string serial;
  std::optional<std::string> wwn;  // where the drive has one
  std::string revisionBefore;
  std::optional<std::string> targetRevision;  // none for a change that sends no firmware
  std::optional<std::string> imageSha256;     // 64 lower-case hexadecimal digits
  std::optional<std::uint64_t> imageLength;   // bytes
  ChangeOutcome outcome = ChangeOutcome::Success;
  std::optional<std::string> stage;   // where a failure happened
  std::optional<std::string> reason;  // why, in the run's words
  bool newRevisionRunning = false;    // the target revision ran when the run ended
  // SMART attributes 12 and 9 on SATA, the Health log's counters on NVMe; none when the
  // drive does not tell them.
  std::optional<std::uint64_t> powerCycles;
  std::optional<std::uint64_t> powerOnHours;
  std::optional<HealthSnapshot> healthBefore;
  std::optional<HealthSnapshot> healthAfter;
  std::vector<AttributeChange> changedAttributes;

  bool operator==(const ChangeRecord&) const = default;
};

// The record's one line of JSON, without the newline. Drive texts that are not valid UTF-8
// keep their valid parts (each invalid byte becomes U+FFFD), and control characters are
// escaped, so that whatever a drive reports the record stays one line of valid JSON.
std::string ChangeRecordLine(const ChangeRecord& record);

// A line back into a record; nothing, with what is wrong in problem, when the line is not
// a record of this format.
std::optional<ChangeRecord> ParseChangeRecordLine(const std::string& line, std::string& problem);

// True when the line is the start of a JSON text cut off before its end, as a writer
// stopped in the middle of its line leaves it (and not a line spoilt some other way).
bool IsCutOffLine(const std::string& line);

// "success", "failure", "verified", "waiting_for_power_cycle", "reverted".
const char* ChangeOutcomeName(ChangeOutcome outcome);

}  // namespace flox
