#pragma once
// The process-wide values of the application, set during start-up and read when it ends.
#include <cstdint>

namespace flox {

// 1 when the command line asks for an unattended run ("/s"); 0 otherwise.
std::int32_t& SilentMode();

// The process exit code: 0 when every ticked drive of the last run succeeded, 3000 when
// some did, 1 when none did or no run took place. Starts at 1; only the run summary
// changes it. A POSIX exit status keeps the low 8 bits, so 3000 reaches a shell as 184.
std::int32_t& ExitCode();

inline constexpr std::int32_t kExitAllUpdated = 0;
inline constexpr std::int32_t kExitSomeUpdated = 3000;
inline constexpr std::int32_t kExitNoneUpdated = 1;
// Not one line of the run reached the log file, the only lasting record of what was done
// to the drives; the drives may have been updated. Replaces the run's own code, which the
// report (/report=) still names.
inline constexpr std::int32_t kExitNotRecorded = 4;

}  // namespace flox
