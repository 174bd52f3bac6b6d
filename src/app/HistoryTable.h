#pragma once
// flox --history: the change history of this computer for a person (a table) or a script
// (the records, one JSON object a line), newest first: the reverse of the order the runs
// wrote them, which is the order they happened in whatever the clock said.
#include <string>
#include <vector>

#include "app/ChangeHistory.h"
#include "app/LaunchOptions.h"

namespace flox {

// The records of host as a table, newest first: time, drive, model, serial, command,
// revision before and target, outcome; a line under it says how many records of other
// hosts the file holds, when it holds any.
std::string HistoryTableText(const std::vector<ChangeRecord>& records, const std::string& host);

// The records of host, one JSON line each (as the history stores them), newest first.
std::string HistoryJsonLines(const std::vector<ChangeRecord>& records, const std::string& host);

// Reads the history the options name (or the default one) and prints it to out as the
// options ask; warnings (lines cut off by a stopped run) and the reason the history cannot
// be read go to err. 0 when it was printed, 1 when it cannot be read.
int PrintHistory(const LaunchOptions& options, std::string& out, std::string& err);

}  // namespace flox
