/*
 * Turns judged rows into text for a person. VerifyRowsText joins the three other public functions:
 * the table cells, laid out by AlignedColumns, then the verdict counts, then the sentence for the
 * exit code. The exit code is passed in and not worked out from the rows, so the caller must give
 * the one that belongs to them.
 */
#include "app/VerifyText.h"

#include "app/TextColumns.h"
#include "platform/TextCodec.h"

namespace flox {
namespace {

std::wstring Wide(std::string_view text) { return platform::Utf8ToWide(text); }

// An unknown count shows as "?", so that it can't be taken for a real count of 0.
std::wstring Count(const std::optional<std::uint64_t>& count) {
  return count ? std::to_wstring(*count) : std::wstring(L"?");
}

}  // namespace

std::vector<std::vector<std::wstring>> VerifyTableCells(const std::vector<VerifyRow>& rows) {
  std::vector<std::vector<std::wstring>> table {
      {L"No", L"Model", L"Serial", L"Bus", L"Runs", L"Target", L"Power cycles", L"Verdict", L"Why"}};
  for (const VerifyRow& row : rows) {
    // The cells follow the order of the header row, so a new column needs a change in both. A
    // missing drive has no number and no current revision and shows "-" for each.
    table.push_back({row.driveNumber ? std::to_wstring(*row.driveNumber) : L"-", Wide(row.model), Wide(row.serial),
                     Wide(row.busRoute), Wide(row.revisionNow.value_or("-")), Wide(row.targetRevision.value_or("-")),
                     Count(row.powerCyclesThen) + L" \u2192 " + Count(row.powerCyclesNow),
                     Wide(VerifyVerdictName(row.verdict)), Wide(row.why)});
  }
  return table;
}

std::wstring VerifySummaryText(const std::vector<VerifyRow>& rows) {
  const auto counts = CountVerdicts(rows);
  std::wstring text;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // counts[i] belongs to kAllVerifyVerdicts[i], because CountVerdicts counts in that array's
    // order.
    text += (i == 0 ? L"" : L", ") + Wide(VerifyVerdictName(kAllVerifyVerdicts[i])) + L" " + std::to_wstring(counts[i]);
  }
  return text;
}

std::wstring VerifyExitCodeMeaning(std::int32_t exitCode) {
  switch (exitCode) {
    case kExitVerified: return L"every updated drive runs its target revision";
    case kExitWaitingForPowerCycle: return L"restart the computer (a cold power cycle), then verify again";
    case kExitNeedsAttention: return L"a drive reverted, failed or is missing: look at it";
    case kExitNothingToVerify: return L"the history holds no update of a drive of this computer";
    default: return L"the check could not be made";
  }
}

std::wstring VerifyRowsText(const std::vector<VerifyRow>& rows, std::int32_t exitCode) {
  return AlignedColumns(VerifyTableCells(rows)) + VerifySummaryText(rows) + L"\n" + VerifyExitCodeMeaning(exitCode) +
         L"\n";
}

}  // namespace flox
