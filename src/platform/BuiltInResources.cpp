/*
 * Serves two firmware images linked into the program, found by number and by a type name compared
 * without regard to case; any other request gets an empty span.
 */
#include "platform/Resources.h"
#include "platform/WideCompare.h"

extern "C" {
// Each pair of symbols marks the first byte and the end of an image.
extern const std::uint8_t flox_fwbinary_134_begin[];
extern const std::uint8_t flox_fwbinary_134_end[];
extern const std::uint8_t flox_fwbinary_136_begin[];
extern const std::uint8_t flox_fwbinary_136_end[];
}

namespace flox::platform {
namespace {

class EmbeddedResources final : public IResources {
 public:
  std::span<const std::uint8_t> FindResource(int id, std::wstring_view type) const override {
    if (!EqualsIgnoringCase(type, L"FWBINARY")) return {};
    switch (id) {
      case 134: return {flox_fwbinary_134_begin, flox_fwbinary_134_end};
      case 136: return {flox_fwbinary_136_begin, flox_fwbinary_136_end};
      default: return {};
    }
  }
};

}  // namespace

const IResources& BuiltInResources() {
  // Created on first use and kept until the program ends, so the returned reference stays valid.
  static const EmbeddedResources resources;
  return resources;
}

}  // namespace flox::platform
