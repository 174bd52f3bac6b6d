/*
 * Holds the silent flag and exit code as function-local statics, returned by reference.
 */
#include "app/ProcessState.h"

namespace flox {

std::int32_t& SilentMode() {
  static std::int32_t silent = 0;
  return silent;
}

std::int32_t& ExitCode() {
  static std::int32_t code = kExitNoneUpdated;
  return code;
}

}  // namespace flox
