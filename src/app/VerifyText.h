#pragma once
// The rows of a check after a restart as a person reads them, the same in every front end:
// one line a drive with its verdict and why, the count of each verdict, and what the exit
// code asks of the user.
#include <cstdint>
#include <string>
#include <vector>

#include "app/VerifyRun.h"

namespace flox {

// The header, then one row of cells a drive: number, model, serial, bus, revision now,
// target, power cycles then and now, verdict, why.
std::vector<std::vector<std::wstring>> VerifyTableCells(const std::vector<VerifyRow>& rows);

// "verified 1, waiting_for_power_cycle 0, reverted 0, failed 0, missing 0, not_in_history 2".
std::wstring VerifySummaryText(const std::vector<VerifyRow>& rows);

// What the exit code of a check asks of the user, in a sentence.
std::wstring VerifyExitCodeMeaning(std::int32_t exitCode);

// The table in aligned columns, the summary and the meaning of the exit code, one a line:
// for a terminal, or a front end without a list of its own.
std::wstring VerifyRowsText(const std::vector<VerifyRow>& rows, std::int32_t exitCode);

}  // namespace flox
