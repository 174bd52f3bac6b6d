// Lines of a change history as anyone who can write the file may leave them: a line is a
// record or refused with a reason, never both and never a crash; a record written out again
// is one line that reads back as the same record.
#include <cstdint>
#include <string>

#include "../FuzzCheck.h"
#include "app/ChangeHistory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  std::string problem;
  const std::optional<flox::ChangeRecord> record = flox::ParseChangeRecordLine(line, problem);
  FUZZ_CHECK(record.has_value() == problem.empty());
  // A record is never taken for a line cut off while it was written.
  if (record) FUZZ_CHECK(!flox::IsCutOffLine(line));
  if (!record) return 0;

  const std::string again = flox::ChangeRecordLine(*record);
  FUZZ_CHECK(again.find('\n') == std::string::npos);
  const std::optional<flox::ChangeRecord> back = flox::ParseChangeRecordLine(again, problem);
  FUZZ_CHECK(back.has_value());
  // Drive texts that are not valid UTF-8 are mended on the way out, so compare the mended
  // record with itself read back.
  FUZZ_CHECK(flox::ChangeRecordLine(*back) == again);
  return 0;
}
