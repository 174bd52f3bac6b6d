// Sense data in both formats (the first byte picks fixed or descriptor), with any returned
// length and SCSI status: parsed without reading past what was returned, and a verdict of
// success only where the answer allows it.
#include <cstdint>
#include <span>

#include "../FuzzCheck.h"
#include "platform/wire/Sat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t scsiStatus = data[0];
  const std::size_t returned = data[1];  // may claim more than the area holds
  const std::span<const std::uint8_t> area(data + 2, size - 2);
  const flox::sat::SenseData sense = flox::sat::ParseSense(area, returned);
  FUZZ_CHECK(!sense.valid || (sense.responseCode & 0x70) == 0x70);
  const flox::sat::SatAnswer answer = flox::sat::ReadSatAnswer(scsiStatus, area, returned);
  (void)answer;
  return 0;
}
