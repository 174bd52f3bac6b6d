/*
 * Copies a firmware image into a buffer of whole blocks, hands that buffer to the segment sender
 * and mirrors each reported segment on an optional progress bar.
 */
#include "firmware/DownloadMicrocode.h"

#include <algorithm>

#include "disk/Disk.h"
#include "disk/MicrocodeSegments.h"

namespace flox {
namespace {

void ShowProgress(platform::IProgressBar* progressBar, std::uint32_t position) {
  if (progressBar == nullptr) return;
  progressBar->SetPos(static_cast<std::int32_t>(position));
  progressBar->RepaintNow();
}

}  // namespace

std::int32_t DownloadMicrocodeSegmented(CDisk* disk, std::unique_ptr<std::uint8_t[]> image, std::uint32_t length,
                                        platform::IProgressBar* progressBar) {
  const std::uint32_t blocks = MicrocodeBlockCount(length);
  // Runs before the bar is touched, and the upper limit on blocks also keeps the 16-bit cast of
  // the range below from truncating.
  if (disk == nullptr || image == nullptr || !IsSendableMicrocodeBlockCount(blocks)) return 0;

  std::unique_ptr<std::uint8_t[]> staging = AllocateMicrocodeStaging(blocks);
  if (!staging) return 0;
  if (progressBar != nullptr) progressBar->SetRange(0, static_cast<std::uint16_t>(blocks));
  std::copy_n(image.get(), length, staging.get());
  // Frees the caller's image before the send, so only the staging copy stays in memory meanwhile.
  image.reset();

  const std::int32_t result = SendMicrocodeSegments(
      *disk, {staging.get(), static_cast<std::size_t>(blocks) * kMicrocodeBlockSize},
      [progressBar](const MicrocodeSegmentOutcome& segment) { ShowProgress(progressBar, segment.Offset); });
  staging.reset();
  // Segments report their start block, so 300 blocks show 0, 128 and 256; this last step reaches
  // 300, on success only.
  if (result != 0) ShowProgress(progressBar, blocks);
  return result;
}

}  // namespace flox
