#pragma once
// The program's binary resources (the firmware images of type "FWBinary"), looked up by
// integer identifier and type name; type names match without regard to letter case.
#include <cstdint>
#include <span>
#include <string_view>

namespace flox::platform {

class IResources {
 public:
  virtual ~IResources() = default;
  // The resource's bytes, or an empty span when there is no such resource.
  virtual std::span<const std::uint8_t> FindResource(int id, std::wstring_view type) const = 0;
};

// The resources built into this program (see tools/ for how the images are embedded).
const IResources& BuiltInResources();

}  // namespace flox::platform
