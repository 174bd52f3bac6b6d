#pragma once
// What the end of an update run reports: the result text, the buttons of its message box
// and the exit code, from the number of ticked rows that succeeded and failed.
#include <cstdint>
#include <string>
#include <string_view>

#include <vector>

#include "app/RunReport.h"
#include "platform/DialogToolkit.h"

namespace flox {

struct RunSummary {
  std::wstring text;
  platform::MessageBoxButtons buttons = platform::MessageBoxButtons::Ok;
  std::int32_t exitCode = 1;
};

// current: ticked drives left alone because they already run their target revision
// (--skip-current); they count as neither, and a run of nothing but them ends with 0.
RunSummary SummarizeRun(int successes, int failures, int current = 0);

// A dry run (--dry-run) wrote nothing: it tells what a run would do, and ends with 0 when
// at least one ticked drive could be checked, 1 when none could.
RunSummary SummarizeDryRun(int wouldUpdate, int current, int failures);

// Shown under the result of a run with successes. The tool never restarts the system: the
// OK and Cancel answers of that box lead to nothing, so the box says what to do instead of
// asking.
inline constexpr std::wstring_view kRestartNotice =
    L"The updated drives work properly only after the system has been restarted. Restart it "
    L"when convenient: this tool never restarts the system itself.";

// One line per drive that took the image but still reports another revision than the
// target; empty when there is none.
std::wstring NotYetActiveText(const std::vector<DriveReport>& drives);

}  // namespace flox
