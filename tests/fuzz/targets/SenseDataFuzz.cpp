// Sense data in both formats (the first byte picks fixed or descriptor), with any returned
// length and SCSI status: parsed without reading past what was returned, and a verdict of
// success only where the answer allows it.
#include <cstdint>
#include <span>

#include "../FuzzCheck.h"
#include "platform/wire/Sat.h"
#include "platform/wire/Scsi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t scsiStatus = data[0];
  const std::size_t returned = data[1];  // may claim more than the area holds
  const std::span<const std::uint8_t> area(data + 2, size - 2);
  const flox::sat::SenseData sense = flox::sat::ParseSense(area, returned);
  FUZZ_CHECK(!sense.valid || (sense.responseCode & 0x70) == 0x70);
  const flox::sat::SatAnswer answer = flox::sat::ReadSatAnswer(scsiStatus, area, returned);
  // Only GOOD, or CHECK CONDITION with readable sense of a harmless key, completes; a
  // status that carries no answer brings back no registers.
  const std::uint8_t status = scsiStatus & 0x7E;  // the status byte without its reserved bits
  const bool completes =
      status == flox::platform::wire::kScsiStatusGood || (status == flox::platform::wire::kScsiStatusCheckCondition &&
                                                          sense.valid && flox::sat::IsHarmlessSenseKey(sense.senseKey));
  FUZZ_CHECK((answer.verdict == flox::sat::Verdict::Completed) == completes);
  FUZZ_CHECK(answer.verdict != flox::sat::Verdict::NoAnswer || !answer.sense.registers);
  return 0;
}
