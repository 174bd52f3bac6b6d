#include "platform/sim/PowerEvents.h"

#include <csignal>

namespace flox::platform::sim {

bool PowerEvents::BeforeSegment(int segment, int stopProcessAt, int powerLossAt) {
  if (!stopped_ && segment == stopProcessAt) {
    stopped_ = true;
#ifdef SIGSTOP
    std::raise(SIGSTOP);  // resumes here on SIGCONT; a SIGKILL ends the process here
#endif
  }
  if (!lost_ && segment == powerLossAt) lost_ = true;
  return lost_;
}

}  // namespace flox::platform::sim
