/*
 * Looks up the resource a table row names and returns an owned copy of its bytes.
 */
#include "firmware/FirmwareImage.h"

#include <algorithm>
#include <new>
#include <span>

#include "platform/Platform.h"

namespace flox {

std::unique_ptr<std::uint8_t[]> LoadFirmwareImage(const SupportModelRow& model, std::uint32_t& length) {
  const std::span<const std::uint8_t> resource =
      platform::Resources().FindResource(model.ResourceId, model.ResourceType);
  if (resource.empty()) return nullptr;
  // The nothrow form turns an allocation failure into the null return below instead of an
  // exception; length is written only after both checks have passed.
  std::unique_ptr<std::uint8_t[]> image(new (std::nothrow) std::uint8_t[resource.size()]);
  if (!image) return nullptr;
  std::copy(resource.begin(), resource.end(), image.get());
  length = static_cast<std::uint32_t>(resource.size());
  return image;
}

}  // namespace flox
