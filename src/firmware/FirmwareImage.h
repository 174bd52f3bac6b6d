#pragma once
// The firmware image of a model-table row, taken from the program's resources.
#include <cstdint>
#include <memory>

#include "firmware/SupportModelInfo.h"

namespace flox {

// A heap copy of the resource the row names (ResourceId of type ResourceType), ready to be
// handed to the segmented download, with its length in bytes; null (length untouched) when
// the resource is missing or empty or the copy cannot be had.
std::unique_ptr<std::uint8_t[]> LoadFirmwareImage(const SupportModelRow& model, std::uint32_t& length);

}  // namespace flox
