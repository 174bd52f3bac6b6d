#include "platform/sim/MicrocodeDownload.h"

#include <cstring>

#include "platform/sim/Crc32.h"
#include "platform/sim/StandInFirmware.h"

namespace flox::platform::sim {
namespace {

constexpr std::uint32_t kBlock = 512;

bool HeaderFits(const StandInFirmwareHeader& header, std::uint16_t formFactor) {
  return std::memcmp(header.Magic, kStandInMagic, sizeof header.Magic) == 0 &&
         header.FormFactor == formFactor && header.ImageLength >= sizeof(StandInFirmwareHeader) &&
         header.ImageLength <= kMaxFirmwareImageBytes;
}

}  // namespace

int MicrocodeDownload::NextSegmentNumber(std::uint32_t blockOffset) const {
  return blockOffset == 0 ? 1 : segmentsTaken_ + 1;
}

void MicrocodeDownload::Discard() {
  image_.clear();
  image_.shrink_to_fit();
  imageLength_ = 0;
  nextBlock_ = 0;
  segmentsTaken_ = 0;
}

MicrocodeDownload::Step MicrocodeDownload::TakeSegment(std::uint32_t blockOffset,
                                                       std::span<const std::uint8_t> blocks,
                                                       std::uint16_t formFactor, std::string& revision) {
  if (blockOffset == 0) {
    Discard();
    StandInFirmwareHeader header{};
    if (blocks.size() < sizeof header) return Step::Rejected;
    std::memcpy(&header, blocks.data(), sizeof header);
    if (!HeaderFits(header, formFactor)) return Step::Rejected;
    imageLength_ = header.ImageLength;
    image_.assign((imageLength_ + kBlock - 1) / kBlock * kBlock, 0);
  } else if (!inProgress() || blockOffset != nextBlock_) {
    Discard();  // out of order or a gap: the host must start again at block 0
    return Step::Rejected;
  }

  const std::uint64_t start = std::uint64_t{blockOffset} * kBlock;
  if (start + blocks.size() > image_.size()) {
    Discard();
    return Step::Rejected;
  }
  std::memcpy(image_.data() + start, blocks.data(), blocks.size());
  nextBlock_ = blockOffset + static_cast<std::uint32_t>(blocks.size() / kBlock);
  ++segmentsTaken_;
  if (std::uint64_t{nextBlock_} * kBlock < image_.size()) return Step::MoreExpected;

  StandInFirmwareHeader header{};
  std::memcpy(&header, image_.data(), sizeof header);
  const std::uint32_t crc = Crc32(image_.data() + sizeof header, imageLength_ - sizeof header);
  Discard();
  if (crc != header.Crc32) return Step::Rejected;
  revision.assign(header.Revision, sizeof header.Revision);
  return Step::Activated;
}

}  // namespace flox::platform::sim
