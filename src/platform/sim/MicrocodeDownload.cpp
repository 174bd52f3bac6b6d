/*
 * Checks a firmware image while it arrives in segments and gives out its revision once the whole
 * has passed. A segment at block 0 clears the state and sets the expected size from its header; a
 * later one must start at nextBlock_ and adds its bytes to the running checksum. Any result of
 * TakeSegment other than MoreExpected leaves no download in progress.
 */
#include "platform/sim/MicrocodeDownload.h"

#include <algorithm>
#include <cstring>

#include "platform/sim/Crc32.h"

namespace flox::platform::sim {
namespace {

constexpr std::uint32_t kBlock = 512;

// The upper bound on ImageLength also keeps the rounding up to whole blocks in TakeSegment from
// overflowing 32 bits.
bool HeaderFits(const StandInFirmwareHeader& header, std::uint16_t formFactor) {
  return std::memcmp(header.Magic, kStandInMagic, sizeof header.Magic) == 0 && header.FormFactor == formFactor &&
         header.ImageLength >= sizeof(StandInFirmwareHeader) && header.ImageLength <= kMaxFirmwareImageBytes;
}

}  // namespace

// Numbers a segment before it is judged: after two taken segments, block 0 gives 1 and any other
// offset gives 3, even one that TakeSegment then rejects.
int MicrocodeDownload::NextSegmentNumber(std::uint32_t blockOffset) const {
  return blockOffset == 0 ? 1 : segmentsTaken_ + 1;
}

void MicrocodeDownload::Discard() {
  header_ = {};
  expectedBytes_ = 0;
  crcState_ = 0;
  nextBlock_ = 0;
  segmentsTaken_ = 0;
}

MicrocodeDownload::Step MicrocodeDownload::TakeSegment(std::uint32_t blockOffset, std::span<const std::uint8_t> blocks,
                                                       std::uint16_t formFactor, std::string& revision) {
  if (blockOffset == 0) {
    Discard();
    StandInFirmwareHeader header {};
    if (blocks.size() < sizeof header) return Step::Rejected;
    std::memcpy(&header, blocks.data(), sizeof header);
    if (!HeaderFits(header, formFactor)) return Step::Rejected;
    header_ = header;
    // Rounds up to whole blocks: 1300 bytes give (1300 + 511) / 512 * 512 = 1536. The result is
    // never 0, since the length covers at least the header, so inProgress() holds from here.
    expectedBytes_ = (header.ImageLength + kBlock - 1) / kBlock * kBlock;
    crcState_ = kCrc32Start;
  } else if (!inProgress() || blockOffset != nextBlock_) {
    Discard();  // out of order or a gap: the host must start again at block 0
    return Step::Rejected;
  }

  const std::uint64_t start = std::uint64_t {blockOffset} * kBlock;
  const std::uint64_t end = start + blocks.size();
  if (end > expectedBytes_) {
    Discard();
    return Step::Rejected;
  }
  // The checksum covers the bytes after the header up to the image's length; the zeros
  // that pad the last block are not part of it.
  const std::uint64_t checkedFrom = std::max<std::uint64_t>(start, sizeof(StandInFirmwareHeader));
  // For a 1300-byte image, a last segment covering bytes 1024 to 1536 adds only the 276 bytes up
  // to 1300.
  const std::uint64_t checkedTo = std::min<std::uint64_t>(end, header_.ImageLength);
  if (checkedFrom < checkedTo) {
    crcState_ = ContinueCrc32(crcState_, blocks.data() + (checkedFrom - start), checkedTo - checkedFrom);
  }
  nextBlock_ = blockOffset + static_cast<std::uint32_t>(blocks.size() / kBlock);
  ++segmentsTaken_;
  if (end < expectedBytes_) return Step::MoreExpected;

  // Discard clears header_ and crcState_, so both are taken out first; it runs before the
  // comparison so that either outcome ends the download.
  const StandInFirmwareHeader header = header_;
  const std::uint32_t crc = Crc32Finish(crcState_);
  Discard();
  if (crc != header.Crc32) return Step::Rejected;
  revision.assign(header.Revision, sizeof header.Revision);
  return Step::Activated;
}

}  // namespace flox::platform::sim
