/*
 * Ignores a fixed set of signals from Raise to Lower, which puts back the handling that Raise
 * saved.
 */
#include "terminal/RunSignalShield.h"

#include <iterator>

namespace flox::terminal {
namespace {

void Ignore(int signal, struct sigaction* previous) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(signal, &ignore, previous);
}

}  // namespace

void RunSignalShield::Raise() {
  // A second Raise would save "ignore" over the earlier handling, and Lower could no longer bring
  // that back.
  if (raised_) return;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) Ignore(kSignals[i], &saved_[i]);
  raised_ = true;
}

void RunSignalShield::Lower() {
  if (!raised_) return;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &saved_[i], nullptr);
  raised_ = false;
}

void IgnoreBrokenPipes() { Ignore(SIGPIPE, nullptr); }

}  // namespace flox::terminal
