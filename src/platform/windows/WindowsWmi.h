#pragma once
// Windows Management Instrumentation through COM: the query runs on the calling thread in
// the multithreaded apartment, and COM is released again before ExecQuery returns.
#include "platform/Wmi.h"

namespace flox::platform::windows {

class WindowsWmi final : public IWmi {
 public:
  // The objects carry the query's integer properties (WMI hands 32-bit unsigned values
  // such as SCSIPort and SCSIBus as VT_I4 as well).
  std::int32_t ExecQuery(std::wstring_view nameSpace, std::wstring_view wql, std::vector<WmiObject>& objects) override;
};

}  // namespace flox::platform::windows
