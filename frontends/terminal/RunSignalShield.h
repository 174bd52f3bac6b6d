#pragma once
// A firmware download must not be cut off half way. The desktop window cannot be closed
// while a run is under way; in a terminal the same holds for the signals that would end
// the program: Ctrl-C, Ctrl-\, the hang-up of a lost SSH session and a plain kill are
// ignored while the shield is raised. A hung-up session then reads the end of the input
// at the next prompt, which closes the program with its exit code.
#include <csignal>

namespace flox::terminal {

class RunSignalShield {
 public:
  RunSignalShield() = default;
  ~RunSignalShield() { Lower(); }
  RunSignalShield(const RunSignalShield&) = delete;
  RunSignalShield& operator=(const RunSignalShield&) = delete;

  void Raise();
  void Lower();
  bool Raised() const { return raised_; }

 private:
  static constexpr int kSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};
  struct sigaction saved_[sizeof kSignals / sizeof kSignals[0]] {};
  bool raised_ = false;
};

// Output to a reader that has gone away fails instead of ending the program.
void IgnoreBrokenPipes();

}  // namespace flox::terminal
