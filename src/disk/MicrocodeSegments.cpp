#include "disk/MicrocodeSegments.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ata/AtaCommands.h"
#include "disk/CommandAddress.h"
#include "platform/wire/Ata.h"

namespace flox {
namespace {

MicrocodeSegmentOutcome SendSegment(const CDiskModel& disk, const std::uint8_t* blocks, std::uint32_t offset,
                                    std::uint32_t count) {
  CSataAtaDownloadMicrocode command;
  command.SetFeatures(platform::wire::kAtaDownloadOffsetsSave);
  // Count holds the segment's blocks (bits 7:0; bits 15:8 would go to LBA low and are 0
  // for segments of at most 128 blocks); LBA mid and high hold the block offset. Setting
  // the count also gives this data-out command its buffer of count blocks.
  command.SetSectorCount(static_cast<std::uint16_t>(count), 0);
  command.SetLbaMid(static_cast<std::uint64_t>(offset & 0xFF) << 8);
  command.SetLbaHigh(static_cast<std::uint64_t>((offset >> 8) & 0xFF) << 16);

  MicrocodeSegmentOutcome outcome {offset, count, 0, 0};
  if (command.WriteData(blocks, count * kMicrocodeBlockSize)) {
    AddressCommand(command, disk);
    outcome.Result = command.Execute();
  }
  outcome.ErrorCode = command.GetErrorCode();
  return outcome;
}

}  // namespace

std::unique_ptr<std::uint8_t[]> AllocateMicrocodeStaging(std::uint32_t blocks) {
  const std::size_t bytes = static_cast<std::size_t>(blocks) * kMicrocodeBlockSize;
  std::unique_ptr<std::uint8_t[]> staging(new (std::nothrow) std::uint8_t[bytes]);
  if (staging) std::memset(staging.get(), 0, bytes);
  return staging;
}

std::int32_t SendMicrocodeSegments(const CDiskModel& disk, std::span<const std::uint8_t> stagedImage,
                                   const std::function<void(const MicrocodeSegmentOutcome&)>& afterSegment) {
  if (stagedImage.size() % kMicrocodeBlockSize != 0 || stagedImage.size() / kMicrocodeBlockSize > kMicrocodeMaxBlocks) {
    return 0;
  }
  const auto totalBlocks = static_cast<std::uint32_t>(stagedImage.size() / kMicrocodeBlockSize);
  if (!IsSendableMicrocodeBlockCount(totalBlocks)) return 0;

  std::int32_t result = 0;
  std::uint32_t offset = 0;
  do {
    const std::uint32_t count = std::min(kMicrocodeSegmentBlocks, totalBlocks - offset);
    const MicrocodeSegmentOutcome outcome =
        SendSegment(disk, stagedImage.data() + static_cast<std::size_t>(offset) * kMicrocodeBlockSize, offset, count);
    if (afterSegment) afterSegment(outcome);
    result = outcome.Result;
    if (result != 0) offset += count;
  } while (result != 0 && offset < totalBlocks);
  return result;
}

}  // namespace flox
