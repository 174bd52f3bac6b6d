// The text the Linux kernel hands out: the mount table and sysfs attributes.
#include <cstdint>
#include <string_view>

#include "../FuzzCheck.h"
#include "platform/linux/MountTable.h"
#include "platform/linux/SysfsAttributes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& entry : flox::platform::linux_::ParseMountInfo(text)) {
    FUZZ_CHECK(!entry.deviceNumbers.empty());
  }
  const std::string trimmed = flox::platform::linux_::TrimAttribute(text);
  FUZZ_CHECK(trimmed.size() <= text.size());
  (void)flox::platform::linux_::ParseDecimal(text);
  return 0;
}
