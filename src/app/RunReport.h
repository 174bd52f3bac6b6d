#pragma once
// What a run did, drive by drive, for scripts and for the administrator who must show
// afterwards which drives took the update: collected beside the drive list while the
// program runs and written as one JSON document when it ends. The rows, the log and the
// exit code do not depend on it.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ChangeHistory.h"
#include "app/ReportFrame.h"
#include "health/HealthVerdict.h"
#include "health/SmartThresholds.h"

namespace flox {

// Where a drive's update stopped.
enum class FailureStage {
  None,
  Lookup,    // no disk behind the row, or no model-table row for it
  Revision,  // skipping current drives, the running revision could not be read: nothing was sent
  Image,     // the firmware image could not be loaded
  Download,  // a DOWNLOAD MICROCODE segment (or the transfer's set-up) failed
  Smart,     // the SMART read after the download (in a dry run: instead of it) failed
};

// The drive's SMART health at one moment of the run.
struct SmartSnapshot {
  std::wstring verdict;
  std::vector<SmartThresholdCrossing> thresholdCrossings;
  std::map<int, std::uint64_t> rawValues;  // every attribute's raw value, by id (SATA)
};

// The attributes whose raw value differs between two snapshots, in id order; an attribute
// only one of them has is not compared.
std::vector<AttributeChange> ChangedAttributes(const SmartSnapshot& before, const SmartSnapshot& after);

struct DriveReport {
  std::int32_t driveNumber = -1;
  std::wstring deviceNode;  // empty when the machine shows none
  std::wstring model;
  std::wstring serial;
  std::uint32_t capacityGb = 0;
  std::int32_t formFactor = 0;  // IDENTIFY word 168: 3 is 2.5-inch, 7 is M.2
  std::int32_t transport = -1;  // TransportKind
  bool supported = false;
  bool ticked = false;
  std::wstring firmwareBefore;
  std::optional<std::wstring> firmwareTarget;  // none for a drive the table does not know
  // What IDENTIFY reports after a successful download; none when it was not read or the
  // read failed.
  std::optional<std::wstring> firmwareAfter;
  bool downloaded = false;
  // "Success", "Fail", "Would update" (dry run), "Current" (--skip-current), or empty when
  // the run did not touch the drive.
  std::wstring status;
  FailureStage failureStage = FailureStage::None;
  std::optional<std::uint32_t> failedSegment;  // 1-based, for a download that failed
  std::wstring health;                         // the verdict; empty when none was made
  std::array<HealthInput, 2> healthInputs {};
  // Attributes at or below their threshold; none when no SMART data was read.
  std::optional<std::vector<SmartThresholdCrossing>> thresholdCrossings;
  // SHA-256 of the image written (or, in a dry run, chosen) for the drive; empty when none.
  // What SMART showed just before the download and just after it; none when it was not read
  // then (no download was tried, or the read failed), which never stops an update.
  std::optional<SmartSnapshot> healthBefore;
  std::optional<SmartSnapshot> healthAfter;
  // The power-cycle count and power-on hours of the run's last SMART read of the drive; none
  // when no read told them. A check after a restart compares the count with the drive's.
  std::optional<std::uint64_t> powerCycles;
  std::optional<std::uint64_t> powerOnHours;
  // The world wide name, 16 hexadecimal digits, from the IDENTIFY read after the download
  // (or, skipping current drives, before it); none when the drive has none or it was not read.
  std::optional<std::string> wwn;
  std::string imageSha256;
  std::uint32_t imageLength = 0;  // its length in bytes; 0 when none
  std::wstring ppidBefore;
  std::optional<std::wstring> ppidAfter;
  std::optional<std::int32_t> logSequence;  // the "#n" of the drive's log line
  std::optional<double> seconds;            // how long the drive's update took

  // Forgets what an earlier run did to the drive; the listing facts stay.
  void StartRun(bool isTicked);
  // Downloaded, but IDENTIFY does not (yet) report the target revision.
  bool NotYetActive() const;
};

struct RunReport : ReportFrame {
  bool ran = false;                 // an update run took place
  bool dryRun = false;              // --dry-run: nothing was written
  bool skipCurrent = false;         // --skip-current: drives at their target revision were left alone
  std::vector<DriveReport> drives;  // the rows of the list, in order
};

// "ata", "sat", "csmi", "nvme", "nvme-rst", "nvme-raid" or "unknown": the route to the drive
// as the report and the change history name it.
const char* BusRouteName(std::int32_t transport);

// "lookup", "revision", "image", "download", "smart"; nothing for FailureStage::None.
std::optional<std::string> FailureStageName(FailureStage stage);

// The current local time as the report writes it.
std::wstring ReportTimeNow();

// The report as JSON text (UTF-8), laid out one key per line.
std::string RunReportJson(const RunReport& report);

// Writes the report to path at once as a whole (a sibling file renamed over it), so that
// a reader never sees half a report. False when it cannot be written.
bool WriteRunReport(std::wstring_view path, const RunReport& report);

}  // namespace flox
