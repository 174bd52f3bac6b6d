#pragma once
// The firmware download of a simulated drive (DOWNLOAD MICROCODE with offsets): segments
// must arrive in order from block 0 without gaps, the first one must start with a stand-in
// image header meant for this drive, and once the last block is in, the whole image must
// pass its CRC-32 before the drive activates it. Anything wrong discards the download.
//
// The drive keeps the header and a running CRC-32 rather than the image itself: its RAM is
// not the host's, and a run over many simulated drives should cost the memory the tool
// needs, not a copy of the image per drive as well.
#include <cstdint>
#include <span>
#include <string>

#include "platform/sim/StandInFirmware.h"

namespace flox::platform::sim {

// Largest image the drive has room for.
inline constexpr std::uint32_t kMaxFirmwareImageBytes = 16u * 1024 * 1024;

class MicrocodeDownload {
 public:
  enum class Step { Rejected, MoreExpected, Activated };

  // One segment: its offset and the bytes of its blocks. formFactor is the drive's own
  // (IDENTIFY word 168). On Activated, revision holds the image's 8-character revision.
  Step TakeSegment(std::uint32_t blockOffset, std::span<const std::uint8_t> blocks, std::uint16_t formFactor,
                   std::string& revision);

  // Number of the segment that TakeSegment would take next, counted from 1 at block 0 of
  // a download; a segment at block 0 always begins a new download.
  int NextSegmentNumber(std::uint32_t blockOffset) const;

  void Discard();
  bool inProgress() const { return expectedBytes_ != 0; }

 private:
  StandInFirmwareHeader header_ {};  // of the download in progress
  std::uint32_t expectedBytes_ = 0;  // the whole image, blocks rounded up; 0 when none is in progress
  std::uint32_t crcState_ = 0;       // CRC-32 so far of the bytes after the header, before its final XOR
  std::uint32_t nextBlock_ = 0;
  int segmentsTaken_ = 0;
};

}  // namespace flox::platform::sim
