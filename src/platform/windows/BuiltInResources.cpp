// The program's binary resources are resources of its own module: the resource script
// carries the firmware images as type "FWBinary", and Windows finds them by number and type
// (type names match without regard to letter case).
#include "platform/Resources.h"
#include "platform/windows/Win32.h"

namespace flox::platform {
namespace {

class ModuleResources final : public IResources {
 public:
  std::span<const std::uint8_t> FindResource(int id, std::wstring_view type) const override {
    const std::wstring typeName(type);
    HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(id), typeName.c_str());
    if (found == nullptr) return {};
    HGLOBAL loaded = ::LoadResource(nullptr, found);
    const DWORD size = ::SizeofResource(nullptr, found);
    const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    if (bytes == nullptr || size == 0) return {};
    // A module's resources stay mapped for the life of the process.
    return {static_cast<const std::uint8_t*>(bytes), size};
  }
};

}  // namespace

const IResources& BuiltInResources() {
  static const ModuleResources resources;
  return resources;
}

}  // namespace flox::platform
