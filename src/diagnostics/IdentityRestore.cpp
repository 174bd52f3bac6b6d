// Writing a backup back into a drive: its erase counts, serial number and model name.
//
// These are three vendor writes, and no drive makes them one transaction. So the restore
// first reads what the drive holds, then writes; when the drive refuses a write, the
// writes it had already taken are put back (each put-back logged), and the log and the
// caller are told exactly which fields the drive holds now.
#include <algorithm>
#include <span>
#include <vector>

#include "diagnostics/VarnexDiagnostics.h"
#include "disk/AtaIdentityText.h"
#include "disk/IdentifyText.h"
#include "log/Format.h"
#include "log/LogFile.h"
#include "platform/TextCodec.h"
#include "platform/wire/Identify.h"

namespace flox::diagnostics {
namespace {

namespace wire = platform::wire;

constexpr const char* kRestore = "CDiskSataVarnexBase::RestoreDiskInfo";

// An identity field as IDENTIFY holds it, in ATA order undone, without the blanks that pad
// it: written again, it gives the drive the same bytes back.
std::string HeldText(std::span<const std::uint8_t> page, std::size_t offset, std::size_t length) {
  std::string text = AtaIdentityText(std::string(page.begin() + offset, page.begin() + offset + length), length);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The text as the drive lists it (up to a zero byte, without white space at either end).
std::wstring Shown(const std::string& text) {
  return TrimWhiteSpace(platform::AnsiToWide(text.substr(0, text.find('\0'))));
}

// One identity field the restore writes.
struct IdentityField {
  const char* name;  // "serial number"
  std::size_t length;
  std::int32_t (CDiskSataVarnexBase::*change)(const std::wstring&);
  void (CDiskModel::*remember)(const std::wstring&);
  std::string before;  // as the drive held it
  std::string backup;  // as the backup gives it
  bool written = false;

  bool Differs() const { return AtaIdentityText(before, length) != AtaIdentityText(backup, length); }
  bool New() const { return written && Differs(); }
  const std::string& Now() const { return New() ? backup : before; }
  bool Write(CDiskSataVarnexBase& disk, const std::string& text) const {
    if ((disk.*change)(platform::AnsiToWide(text)) == 0) return false;
    // The drive reports the text from now on; the disk object says so too, so that what is
    // logged and shown next names the drive as it is.
    (disk.*remember)(Shown(text));
    return true;
  }
};

struct CountsField {
  bool wanted = false;
  std::vector<std::uint32_t> before;  // read first when a later write may need them back
  bool written = false;
  bool New(std::span<const std::uint32_t> backup) const {
    return written && !std::equal(before.begin(), before.end(), backup.begin(), backup.end());
  }
};

// What the drive holds after a failed restore, field by field.
std::string Holdings(const CountsField& counts, std::span<const std::uint32_t> backupCounts,
                     std::span<const IdentityField> identity) {
  std::string list;
  bool anyNew = false;
  const auto add = [&list](const std::string& phrase) { list += (list.empty() ? "" : ", ") + phrase; };
  if (counts.wanted) {
    const bool isNew = counts.New(backupCounts);
    anyNew = anyNew || isNew;
    add(isNew ? "the erase counts of the backup (new)" : "the erase counts it had (as before)");
  }
  for (const IdentityField& field : identity) {
    anyNew = anyNew || field.New();
    add(std::string(field.name) + " \"" + platform::WideToUtf8(Shown(field.Now())) + "\"" +
        (field.New() ? " (new, from the backup)" : " (as before)"));
  }
  return (anyNew ? "the drive now holds " : "the drive holds what it held before: ") + list;
}

}  // namespace

std::int32_t RestoreDiskInfo(CDiskSataVarnexBase& disk, const DiskBackup& backup, RestoreParts parts,
                             RestoreReport& report) {
  report = {};
  const auto refuse = [&report](std::string failure) {
    report.failure = std::move(failure);
    report.holds = "nothing was written";
    return 0;
  };
  // An identity is written whole: without its serial number or model nothing is written.
  if (parts.identity) {
    switch (MissingIdentity(backup)) {
      case BackupFault::SerialEmpty:
        WriteLog(L"[ERROR][%S-%d] Backupped serial number is empty!!! ", kRestore, 2303);
        return refuse("the backup has no serial number");
      case BackupFault::ModelEmpty:
        WriteLog(L"[ERROR][%S-%d] Backupped ModelName is empty!!! ", kRestore, 2315);
        return refuse("the backup has no model name");
      default: break;
    }
    if (backup.DriveNumber < 0) {
      WriteLog(L"[WARNING][%S-%d] Target disk phynumber(%d) error", kRestore, 2296, backup.DriveNumber);
    }
  }
  // "EraseCounts,0" is the backup of a drive that refused its erase counts: it gives none,
  // and writing it would clear the drive's wear record.
  if (parts.eraseCounts && backup.EraseCounts.empty()) {
    WriteLog(L"[ERROR][%S] The backup holds no erase counts (EraseCounts,0): nothing was written", kRestore);
    return refuse("the backup holds no erase counts");
  }

  CountsField counts;
  counts.wanted = parts.eraseCounts;
  std::vector<IdentityField> identity;
  if (parts.identity) {
    // Read first: a write the drive refuses later can only be undone with what it held.
    std::vector<std::uint8_t> page;
    std::int32_t length = 0;
    if (!disk.GetIdentify(page, length) || page.size() < wire::kIdentifyPageSize) {
      WriteLog(L"[ERROR][%S] Reading the drive's identity failed: nothing was written, since nothing could be put back",
               kRestore);
      return refuse("the drive's identity could not be read first");
    }
    identity.push_back({"serial number", wire::kIdentifySerialLength, &CDiskSataVarnexBase::ChangeSerialNumber,
                        &CDiskModel::SetSerialNumber,
                        HeldText(page, wire::kIdentifySerialOffset, wire::kIdentifySerialLength), backup.SerialNumber});
    identity.push_back({"model name", wire::kIdentifyModelLength, &CDiskSataVarnexBase::ChangeModelNumber,
                        &CDiskModel::SetModelName,
                        HeldText(page, wire::kIdentifyModelOffset, wire::kIdentifyModelLength), backup.ModelName});
    if (parts.eraseCounts && disk.GetPECount(counts.before) == 0) {
      WriteLog(
          L"[ERROR][%S] Reading the drive's erase counts failed: nothing was written, since nothing could be "
          L"put back",
          kRestore);
      return refuse("the drive's erase counts could not be read first");
    }
  }

  // The erase counts go first: SetPECounts refuses a list whose length is not the drive's
  // block count before it writes anything.
  std::string failed;
  if (parts.eraseCounts) {
    if (disk.SetPECounts(backup.EraseCounts) != 0) {
      counts.written = true;
      WriteLog(L"[INFO][%S] The drive took the erase counts of the backup (%u blocks)", kRestore,
               static_cast<std::uint32_t>(backup.EraseCounts.size()));
    } else {
      failed = "erase counts";
    }
  }
  for (IdentityField& field : identity) {
    if (!failed.empty()) break;
    if (field.Write(disk, field.backup)) field.written = true;
    else failed = field.name;
  }
  if (failed.empty()) {
    std::wstring taken;
    if (parts.eraseCounts)
      taken = FormatText(L"%u erase counts", static_cast<std::uint32_t>(backup.EraseCounts.size()));
    if (parts.identity) {
      taken += FormatText(L"%sserial number (%S), model name (%S)", taken.empty() ? L"" : L", ", backup.SerialNumber,
                          backup.ModelName);
    }
    WriteLog(L"[INFO][%S] The drive took the backup: %s", kRestore, taken);
    return 1;
  }

  // Put back, last write first, what the drive had taken and is not what it held.
  bool anyNew = counts.New(backup.EraseCounts);
  for (const IdentityField& field : identity) anyNew = anyNew || field.New();
  if (anyNew)
    WriteLog(L"[WARNING][%S] Writing the %S failed: putting back what this restore changed", kRestore, failed);
  for (auto field = identity.rbegin(); field != identity.rend(); ++field) {
    if (!field->New()) continue;
    if (field->Write(disk, field->before)) {
      field->written = false;
      WriteLog(L"[INFO][%S] The %S was put back (%S)", kRestore, field->name, field->before);
    } else {
      WriteLog(L"[ERROR][%S] Putting back the %S (%S) failed: the drive keeps (%S)", kRestore, field->name,
               field->before, field->backup);
    }
  }
  if (counts.New(backup.EraseCounts)) {
    if (disk.SetPECounts(counts.before) != 0) {
      counts.written = false;
      WriteLog(L"[INFO][%S] The erase counts were put back", kRestore);
    } else {
      WriteLog(L"[ERROR][%S] Putting back the erase counts failed: the drive keeps those of the backup", kRestore);
    }
  }
  report.failure = "writing the " + failed + " failed";
  report.holds = Holdings(counts, backup.EraseCounts, identity);
  WriteLog(L"[ERROR][%S] The restore stopped at the %S; %S", kRestore, failed, report.holds);
  return 0;
}

std::int32_t RestoreDiskInfo(CDiskSataVarnexBase& disk, const DiskBackup& backup) {
  RestoreReport report;
  return RestoreDiskInfo(disk, backup, RestoreParts {}, report);
}

std::int32_t RestoreDiskInfo(CDiskSataVarnexBase& disk, const std::wstring& backupPath) {
  std::string problem;
  const std::optional<DiskBackup> backup = ReadDiskBackup(backupPath, problem);
  return backup ? RestoreDiskInfo(disk, *backup) : 0;
}

}  // namespace flox::diagnostics
