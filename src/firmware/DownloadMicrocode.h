#pragma once
// Writes a firmware image held in memory into a SATA drive with DOWNLOAD MICROCODE
// (subcommand 03h) in segments of 128 blocks, moving a progress bar as it goes.
#include <cstdint>
#include <memory>

#include "platform/ProgressBar.h"

namespace flox {

class CDisk;

// Takes ownership of the image (length bytes) and releases it before returning. The bar
// gets the range 0 .. blocks, stands at the start block of each segment once that segment
// has been sent, and at its upper bound once the last segment has been taken. Returns the
// last command's result: nonzero when every segment was taken, 0 when one failed or the
// staging buffer could not be had. An empty image, one above 65,535 blocks, or a null disk
// is refused with 0 before anything is sent and the bar is left untouched. A null bar is
// allowed.
std::int32_t DownloadMicrocodeSegmented(CDisk* disk, std::unique_ptr<std::uint8_t[]> image, std::uint32_t length,
                                        platform::IProgressBar* progressBar);

}  // namespace flox
