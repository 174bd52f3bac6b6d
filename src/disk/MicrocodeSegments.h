#pragma once
// DOWNLOAD MICROCODE (92h) subcommand 03h in segments of 128 blocks: the transfer loop that
// the segmented firmware download and the file-based update share.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "disk/DiskModel.h"

namespace flox {

inline constexpr std::uint32_t kMicrocodeBlockSize = 512;
inline constexpr std::uint32_t kMicrocodeSegmentBlocks = 128;
// The block offset travels in LBA mid and high, so an image has at most 65,535 blocks.
inline constexpr std::uint32_t kMicrocodeMaxBlocks = 0xFFFF;

// Number of 512-byte blocks an image of lengthBytes occupies (the last one zero-padded).
constexpr std::uint32_t MicrocodeBlockCount(std::uint32_t lengthBytes) {
  return lengthBytes / kMicrocodeBlockSize + (lengthBytes % kMicrocodeBlockSize != 0 ? 1 : 0);
}

// Whether an image of this many blocks can be sent at all.
constexpr bool IsSendableMicrocodeBlockCount(std::uint32_t blocks) {
  return blocks >= 1 && blocks <= kMicrocodeMaxBlocks;
}

// A zero-filled buffer of blocks x 512 bytes; null when it cannot be allocated.
std::unique_ptr<std::uint8_t[]> AllocateMicrocodeStaging(std::uint32_t blocks);

struct MicrocodeSegmentOutcome {
  std::uint32_t Offset = 0;  // first block of the segment
  std::uint32_t Blocks = 0;
  std::int32_t Result = 0;  // Execute's result; 0 when the segment failed or was not sent
  std::int32_t ErrorCode = 0;
};

// Sends the staged image (whole blocks) to the disk, one fresh command per segment, in
// increasing offset order, and stops at the first segment that fails. afterSegment sees
// every segment that was attempted. Returns the last result: nonzero when every segment
// was taken, 0 otherwise. An image that is empty, not a whole number of blocks or above
// 65,535 blocks is refused with 0 before anything is sent.
std::int32_t SendMicrocodeSegments(const CDiskModel& disk, std::span<const std::uint8_t> stagedImage,
                                   const std::function<void(const MicrocodeSegmentOutcome&)>& afterSegment);

}  // namespace flox
