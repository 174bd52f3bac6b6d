/*
 * Selects one host's records from the change history and renders them as an aligned table or as
 * JSON lines. PrintHistory reads the file, takes this computer's name and hands both to one of the
 * two renderers, which share NewestFirst for selection and order. Table cells are built as wide
 * text and turned back into UTF-8 once aligned.
 */
#include "app/HistoryTable.h"

#include "app/ChangeHistoryFile.h"
#include "app/CommandLine.h"
#include "app/TextColumns.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

namespace flox {
namespace {

std::wstring Wide(std::string_view text) { return platform::Utf8ToWide(text); }

// The pointers lead into records, so the result is valid only while that vector lives unchanged.
// The order comes from walking the vector backwards; record times are not compared.
std::vector<const ChangeRecord*> NewestFirst(const std::vector<ChangeRecord>& records, const std::string& host) {
  std::vector<const ChangeRecord*> ofHost;
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    if (it->host == host) ofHost.push_back(&*it);
  }
  return ofHost;
}

std::wstring Outcome(const ChangeRecord& record) {
  std::wstring outcome = Wide(ChangeOutcomeName(record.outcome));
  if (record.stage) outcome += L" at " + Wide(*record.stage);
  if (record.reason) outcome += L": " + Wide(*record.reason);
  return outcome;
}

// The cells must follow the order of the header row in HistoryTableText. Without a target the
// revision cell holds the old revision alone, with no arrow.
std::vector<std::wstring> RowOf(const ChangeRecord& record) {
  std::wstring revision = Wide(record.revisionBefore);
  if (record.targetRevision) revision += L" \u2192 " + Wide(*record.targetRevision);
  return {Wide(record.time),    L"#" + std::to_wstring(record.driveNumber) + L" " + Wide(record.bus),
          Wide(record.model),   Wide(record.serial),
          Wide(record.command), revision,
          Outcome(record)};
}

}  // namespace

std::string HistoryTableText(const std::vector<ChangeRecord>& records, const std::string& host) {
  const std::vector<const ChangeRecord*> ofHost = NewestFirst(records, host);
  std::vector<std::vector<std::wstring>> rows {
      {L"Time", L"Drive", L"Model", L"Serial", L"Command", L"Revision", L"Outcome"}};
  for (const ChangeRecord* record : ofHost) rows.push_back(RowOf(*record));
  std::string text = platform::WideToUtf8(AlignedColumns(rows));
  if (ofHost.empty()) text += "(no record of this computer)\n";
  // The subtraction cannot wrap, since ofHost is a subset of records: 5 records with 3 of this
  // host give "2 records", 6 with 5 give "1 record".
  if (const std::size_t others = records.size() - ofHost.size(); others > 0) {
    text += std::to_string(others) + " record" + (others == 1 ? "" : "s") + " of other computers not shown\n";
  }
  return text;
}

std::string HistoryJsonLines(const std::vector<ChangeRecord>& records, const std::string& host) {
  std::string text;
  for (const ChangeRecord* record : NewestFirst(records, host)) text += ChangeRecordLine(*record) + "\n";
  return text;
}

int PrintHistory(const LaunchOptions& options, std::string& out, std::string& err) {
  const std::wstring path = options.HistoryFile.value_or(DefaultHistoryFilePath());
  const ChangeHistoryRead history = ReadChangeHistory(path);
  // Warnings go out before the ok check, so they show even when the read failed.
  for (const std::wstring& warning : history.warnings) err += "warning: " + platform::WideToUtf8(warning) + "\n";
  if (!history.ok) {
    err += "the change history cannot be read: " + platform::WideToUtf8(history.error) + "\n";
    return 1;
  }
  const std::string host = platform::WideToUtf8(platform::HostName());
  out += options.Json ? HistoryJsonLines(history.records, host) : HistoryTableText(history.records, host);
  return 0;
}

}  // namespace flox
