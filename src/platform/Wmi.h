#pragma once
// Windows Management Instrumentation as the discovery uses it: one WQL query in one
// namespace, answered by a list of objects with integer properties. COM set-up and
// tear-down belong to the implementation.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace flox::platform {

struct WmiObject {
  std::map<std::wstring, std::int32_t> properties;
};

class IWmi {
 public:
  virtual ~IWmi() = default;
  // Runs the query. Returns 0 (S_OK) and the objects, or a failure HRESULT (nonzero).
  virtual std::int32_t ExecQuery(std::wstring_view nameSpace, std::wstring_view wql,
                                 std::vector<WmiObject>& objects) = 0;
};

}  // namespace flox::platform
