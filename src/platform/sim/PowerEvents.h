#pragma once
// The two events of a simulated drive that happen once, in the middle of a firmware
// download, as a segment arrives:
//
// - A power loss: the drive drops off the bus and stays silent for the rest of the run
//   (every later command times out). What it had staged of the new image was in its RAM
//   and is gone, so it still holds the old firmware; saved, the machine shows it back on
//   that firmware with the event spent, and the next run updates it normally.
// - A stop of the whole process (SIGSTOP where the system has it), before the segment is
//   taken: a test stands in for a real interruption by killing the stopped process, with
//   no timing involved. Only tests use it.
namespace flox::platform::sim {

class PowerEvents {
 public:
  // Called as segment number `segment` (from 1) arrives, with the segments the faults
  // name (0: none). True when the power fails now; the stop happens inside the call.
  bool BeforeSegment(int segment, int stopProcessAt, int powerLossAt);

  // Whether each event has happened (a saved machine leaves it out from then on).
  bool powerLossHappened() const { return lost_; }
  bool processStopHappened() const { return stopped_; }

 private:
  bool lost_ = false;
  bool stopped_ = false;
};

}  // namespace flox::platform::sim
