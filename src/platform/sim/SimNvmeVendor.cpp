/*
 * Vendor commands are recognised by opcode and either answered from the setup tables or rewritten
 * as a standard Set Features and handed back to the controller through a callback. Admin is the
 * entry and sorts commands by family and by data direction; an empty result tells the caller that
 * the opcode is not a vendor one. The firmware-mode command has to come first, and on a Morvin the
 * vendor-mode switch as well, before the tables can be read. The modes and the log position
 * persist between commands and have no lock of their own.
 */
#include "platform/sim/SimNvmeVendor.h"

#include <algorithm>
#include <cstring>

#include "platform/wire/LittleEndian.h"

namespace flox::platform::sim {
namespace {

constexpr std::uint16_t kInvalidOpcode = wire::NvmeStatusWord(wire::kNvmeInvalidCommandOpcode);
constexpr std::uint16_t kInvalidField = wire::NvmeStatusWord(wire::kNvmeInvalidFieldInCommand);
constexpr std::uint16_t kSequenceError = wire::NvmeStatusWord(wire::kNvmeCommandSequenceError);
constexpr std::uint16_t kUnrecoveredReadError = wire::NvmeStatusWord(wire::kNvmeUnrecoveredReadError);
constexpr std::uint8_t kOpSetFeatures = wire::kNvmeOpSetFeatures;

void PutDword(std::span<std::uint8_t> data, std::size_t index, std::uint32_t value) {
  // A dword that does not fit whole is dropped, which is how long tables are cut to the host's
  // buffer: with 10 bytes, indexes 0 and 1 are written and index 2 is not.
  if (4 * index + 4 <= data.size()) wire::WriteLe32(data.data() + 4 * index, value);
}

// The standard Set Features that the vendor form (feature and save in dword 14, value in
// dword 13) stands for.
NvmeCommand StandardSetFeatures(const NvmeCommand& vendor) {
  NvmeCommand set {};
  set[0] = kOpSetFeatures;
  // The feature number stays in the low byte and the save flag moves from bit 16 to bit 31:
  // 0001000Ch becomes 8000000Ch.
  set[10] = (vendor[14] & 0xFF) | (vendor[14] >> 16 & 1) << 31;
  set[11] = vendor[13];
  return set;
}

}  // namespace

std::uint32_t SimNvmeVendor::Cores() const {
  const std::uint32_t cores =
      setup_.parameters.size() > wire::kFwParameterCores ? setup_.parameters[wire::kFwParameterCores] : 0;
  return std::max<std::uint32_t>(cores, 1);
}

bool SimNvmeVendor::Ready() const {
  return engineerMode_ && (setup_.family == NvmeVendorFamily::Talvex || vendorMode_);
}

std::optional<NvmeReply> SimNvmeVendor::Admin(const NvmeCommand& command, std::span<std::uint8_t> data,
                                              const StandardCommand& standard) {
  const auto opcode = static_cast<std::uint8_t>(command[0] & 0xFF);
  if (setup_.family == NvmeVendorFamily::Quillon) {
    // Quillon commands return from this branch, before the command record and the log position are
    // touched.
    if (opcode != wire::kQuillonOpcodeSetFeature) return std::nullopt;
    NvmeCommand set = command;
    set[0] = kOpSetFeatures;
    return standard(set, data);
  }
  if (opcode != wire::kVuOpcodeNoData && opcode != wire::kVuOpcodeWrite && opcode != wire::kVuOpcodeRead) {
    return std::nullopt;
  }
  // Recorded ahead of the checks, so refused commands are in the list too.
  received_.push_back(command[12]);
  // Any other vendor command, even a refused one, rewinds the long log to its start; a log has to
  // be read in consecutive pieces.
  if (!(opcode == wire::kVuOpcodeRead && command[12] == wire::kVuReadLog)) logCursor_ = 0;
  // Dword 10 counts dwords. In 64 bits a count of 40000000h gives 4 GB instead of wrapping to 0
  // and passing the check.
  const std::uint64_t bytes = std::uint64_t {command[10]} * 4;
  if (opcode != wire::kVuOpcodeNoData && bytes > data.size()) return NvmeReply {kInvalidField, 0};
  if (opcode == wire::kVuOpcodeNoData) return NoData(command, standard);
  if (opcode == wire::kVuOpcodeRead) return Read(command, data.first(bytes));
  // F1h: data to the controller.
  if (!Ready()) return NvmeReply {kSequenceError, 0};
  if (command[12] == wire::kVuSetFeature) {
    return standard(StandardSetFeatures(command), data.first(bytes));
  }
  // A later write with the same dword 12 replaces the earlier data.
  written_[command[12]].assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(bytes));
  return NvmeReply {};
}

NvmeReply SimNvmeVendor::NoData(const NvmeCommand& command, const StandardCommand& standard) {
  const bool talvex = setup_.family == NvmeVendorFamily::Talvex;
  if (command[12] == (talvex ? wire::kVuSetFwModeTalvex : wire::kVuSetFwModeMorvin)) {
    // Talvex must match both access values. Morvin matches dword 14 alone, since its dword 13 is
    // the switch: 1 turns the mode on, another value turns it off. Wrong values leave the mode as
    // it was.
    const bool keys = command[14] == setup_.access14 && (!talvex || command[13] == setup_.access13);
    if (!keys) return {kInvalidField, 0};
    engineerMode_ = talvex || command[13] == 1;
    return {};
  }
  if (command[12] == wire::kVuSetFeature) {
    // Engineering mode is enough here, unlike the form that carries data, which also needs vendor
    // mode on a Morvin.
    if (!engineerMode_) return {kSequenceError, 0};
    return standard(StandardSetFeatures(command), {});
  }
  return {kInvalidField, 0};
}

NvmeReply SimNvmeVendor::Read(const NvmeCommand& command, std::span<std::uint8_t> data) {
  // Answers shorter than the buffer are thereby padded with zeros, and a refused read returns no
  // old bytes.
  std::fill(data.begin(), data.end(), 0);
  const std::uint32_t what = command[12];
  if (what == wire::kVuSetVendorMode) {
    if (setup_.family == NvmeVendorFamily::Talvex) return {kInvalidOpcode, 0};
    if (setup_.refusesVendorMode) return {kSequenceError, 0};
    vendorMode_ = command[13] != 0;
    PutDword(data, 0, vendorMode_ ? 1 : 0);
    return {};
  }
  if (what == wire::kVuReadBuffer) {
    PutDword(data, 0, vendorMode_ ? 1 : 0);
    return {};
  }
  if (!Ready()) return {kSequenceError, 0};
  switch (what) {
    case wire::kVuReadFwParameters:
      for (std::size_t i = 0; i < setup_.parameters.size(); ++i) PutDword(data, i, setup_.parameters[i]);
      return {};
    case wire::kVuReadInternalVersion:
      std::memcpy(data.data(), setup_.internalVersion.data(), std::min<std::size_t>(8, setup_.internalVersion.size()));
      return {};
    case wire::kVuReadValueTalvex:
    case wire::kVuReadValueMorvin: PutDword(data, 0, setup_.vuValue); return {};
    case wire::kVuReadEraseCount: {
      // Core in the low half, block in the high half: 00050001h asks for block 5 of core 1. A core
      // out of range is refused, while a block past the table reads as 0.
      const std::uint32_t core = command[14] & 0xFFFF;
      const std::uint32_t block = command[14] >> 16;
      if (core >= Cores()) return {kInvalidField, 0};
      if (core < setup_.eraseCounts.size() && block < setup_.eraseCounts[core].size()) {
        PutDword(data, 0, setup_.eraseCounts[core][block]);
      }
      return {};
    }
    case wire::kVuReadDefectMap: {
      const std::uint32_t core = command[14];
      if (core >= Cores()) return {kInvalidField, 0};
      if (core < setup_.defects.size()) {
        const std::vector<std::uint32_t>& entries = setup_.defects[core];
        // The count is that of the full list even if the buffer cuts it: three entries in 8 bytes
        // give the count 3 and the first entry.
        PutDword(data, 0, static_cast<std::uint32_t>(entries.size()));
        for (std::size_t i = 0; i < entries.size(); ++i) PutDword(data, i + 1, entries[i]);
      }
      return {};
    }
    case wire::kVuReadBlock: PutDword(data, 0, command[13]); return {};
    case wire::kVuReadLog: {
      // The piece number follows from the read size: at position 8192 with 4096-byte reads this is
      // piece 2. The position moves on despite the error, so the next read gets the following
      // piece. The empty test prevents a division by zero.
      if (!data.empty() && static_cast<std::int64_t>(logCursor_ / data.size()) == setup_.refusedVuLogPiece) {
        logCursor_ += data.size();
        return {kUnrecoveredReadError, 0};
      }
      // With a 6000-byte log and 4096-byte reads, the second read returns 1904 bytes and then
      // zeros. Further reads start at the clamped end and return zeros without an error.
      const std::size_t start = std::min(logCursor_, setup_.vuLog.size());
      const std::size_t count = std::min(data.size(), setup_.vuLog.size() - start);
      std::copy_n(setup_.vuLog.begin() + static_cast<std::ptrdiff_t>(start), count, data.begin());
      logCursor_ = start + data.size();
      return {};
    }
    default: return {kInvalidField, 0};
  }
}

bool SimNvmeVendor::LogPage(std::uint8_t log, std::span<std::uint8_t> page) const {
  const auto found = setup_.logPages.find(log);
  if (found == setup_.logPages.end()) return false;
  // A page longer than the buffer is cut; after a shorter one the caller's zeros remain.
  std::copy_n(found->second.begin(), std::min(found->second.size(), page.size()), page.begin());
  return true;
}

}  // namespace flox::platform::sim
