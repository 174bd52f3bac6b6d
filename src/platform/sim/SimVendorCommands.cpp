/*
 * Answers the two-step vendor exchange from stored settings. Execute checks a one-page parameter
 * command and parks it in pending_; the following execute command consumes that page, so the two
 * must come in this order. Execute settles the enable code itself and passes other codes to Run
 * once vendorMode_ is set. Run either changes the identify page or the erase counts, or fills the
 * command's data buffer. Longer reads are built whole by Stream, and one request's worth is cut
 * out by page number.
 */
#include "platform/sim/SimVendorCommands.h"

#include <algorithm>
#include <cstring>

#include "platform/sim/IdentifyPage.h"
#include "platform/wire/Identify.h"
#include "platform/wire/LittleEndian.h"

namespace flox::platform::sim {
namespace {

constexpr std::size_t kPage = wire::kVendorPageSize;
// Places in the device-information block: row 0 is 8 bytes, rows 1-44 one word each,
// row 45 (the security password) 32 bytes.
constexpr std::size_t kInfoCustomerCodeOffset = 20;
constexpr std::size_t kInfoChannelsOffset = 28;  // rows 6-8: channels, CEs, dies
// Row r, from 1 to 44, starts at 8 + 4 * (r - 1): row 6 is at 28, and the password follows row 44
// at 8 + 44 * 4 = 184.
constexpr std::size_t kInfoPasswordOffset = 184;
constexpr std::size_t kInfoPasswordLength = 32;
// Indexes among the NAND parameters.
constexpr std::size_t kFirstUserBlock = 50;
constexpr std::size_t kFirstUserSlcBlock = 65;
constexpr std::size_t kFirstUserTlcBlock = 66;

void AppendWord(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  const std::size_t at = bytes.size();
  bytes.resize(at + 4);
  // The address is taken after the resize, which may have moved the bytes.
  wire::WriteLe32(bytes.data() + at, value);
}

// A list stream: the number of words, then the words.
std::vector<std::uint8_t> ListStream(const std::vector<std::uint32_t>& words) {
  std::vector<std::uint8_t> bytes;
  // An empty list still yields four bytes, a zero count. Run relies on this to tell an empty list
  // from a code that Stream does not know.
  AppendWord(bytes, static_cast<std::uint32_t>(words.size()));
  for (const std::uint32_t word : words) AppendWord(bytes, word);
  return bytes;
}

// Log entries, each cut or padded to its length, then the end marker.
std::vector<std::uint32_t> LogWords(const std::vector<std::vector<std::uint32_t>>& entries, std::size_t entryWords) {
  std::vector<std::uint32_t> words;
  for (const auto& entry : entries) {
    for (std::size_t i = 0; i < entryWords; ++i) words.push_back(i < entry.size() ? entry[i] : 0);
  }
  // The marker is padded to a full entry and is included in the stream's count: two entries of 14
  // words give 42 words, not 28.
  for (std::size_t i = 0; i < entryWords; ++i)
    words.push_back(i < wire::kVendorLogEndMarkerWords ? wire::kVendorLogEndMarker[i] : 0);
  return words;
}

bool Listed(const std::vector<std::uint32_t>& codes, std::uint32_t code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Cell counts of the simulated NAND: a fixed pattern over block, word line and step.
std::uint32_t CellCount(std::uint32_t block, std::uint32_t wordLine, std::uint32_t step) {
  return ((block * 7 + wordLine * 3 + step * 11) % 97) * 10;
}

std::string FirmwareRevision(const SectorPage& identify) {
  std::string text = ReadAtaString(identify, wire::kIdentifyFirmwareOffset, wire::kIdentifyFirmwareLength);
  // For a text of spaces only, find_last_not_of returns npos, and npos + 1 wraps to 0, so the
  // whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

VendorSettings DefaultVendorSettings() {
  VendorSettings settings;
  auto& p = settings.nandParameters;
  p[0] = 4;    // SSDTotalChannel
  p[1] = 2;    // CEInChannel
  p[2] = 1;    // DiePerCE
  p[3] = 64;   // BlocksInDie
  p[4] = 256;  // PagesInBlock
  p[wire::kNandLogTotBlcks] = 64;
  p[11] = 16384;  // PageSize
  p[kFirstUserBlock] = 4;
  p[kFirstUserSlcBlock] = 8;
  p[kFirstUserTlcBlock] = 16;
  // One count for each of the 64 blocks declared above, between 10 and 26; block 6 gets 10 + 18 %
  // 17 = 11.
  for (std::uint32_t block = 0; block < 64; ++block) settings.eraseCounts.push_back(10 + (block * 3) % 17);
  return settings;
}

SimVendorCommands::Outcome SimVendorCommands::Execute(const AtaCommand& command, SectorPage& identify) {
  const AtaRegisters& r = command.registers;
  if (r.features == wire::kVendorParameterFeatures) {
    // A new parameter command drops the earlier page even when it is itself refused, so a later
    // execute command cannot run stale parameters.
    pending_.reset();
    if (command.direction != DataDirection::Out || command.data.size() != kPage || r.count != 1) {
      return Outcome::Aborted;
    }
    const std::uint32_t code = wire::ReadLe32(command.data.data());
    // The order decides for a code on several lists: hanging wins over aborting, and neither uses
    // up a turn of the abortAfter rule.
    if (Listed(settings_.timeout, code)) return Outcome::Hung;
    if (Listed(settings_.abort, code)) return Outcome::Aborted;
    const auto limited = std::find_if(settings_.abortAfter.begin(), settings_.abortAfter.end(),
                                      [code](const VendorSettings::AbortAfter& rule) { return rule.code == code; });
    // A code seen for the first time starts at 0. With accepted = 2 the first two commands find 0
    // and 1 and pass; the third finds 2 and is aborted, as are later ones, since the count is not
    // reset. A turn is used when the parameter command is taken, even if its execute command then
    // fails.
    std::uint32_t& taken = accepted_[code];
    if (limited != settings_.abortAfter.end() && taken >= limited->accepted) return Outcome::Aborted;
    ++taken;
    pending_.emplace();
    std::memcpy(pending_->data(), command.data.data(), kPage);
    return Outcome::Done;
  }
  // A command with any other features value is aborted here too, but leaves a pending page in
  // place.
  if (r.features != wire::kVendorExecuteFeatures || !pending_) return Outcome::Aborted;
  const SectorPage parameters = *pending_;
  // Cleared before the outcome is known, so one parameter page runs at most once; repeating an
  // operation needs a new parameter command.
  pending_.reset();
  const std::uint32_t code = wire::ReadLe32(parameters.data());
  if (code == settings_.enableCode) {
    const bool keyMatches = wire::ReadLe32(parameters.data() + 4 * wire::kVendorEnableKeyWord) == settings_.modeKey;
    // A failed attempt also leaves vendor mode if it was on: a wrong key, or an enable command
    // that transfers data, switches it off.
    vendorMode_ = keyMatches && command.direction == DataDirection::None;
    return vendorMode_ ? Outcome::Done : Outcome::Aborted;
  }
  if (!vendorMode_) return Outcome::Aborted;
  return Run(code, parameters, command, identify);
}

SimVendorCommands::Outcome SimVendorCommands::Run(std::uint32_t code, const SectorPage& parameters,
                                                  const AtaCommand& command, SectorPage& identify) {
  const std::uint32_t argument1 = wire::ReadLe32(parameters.data() + 4);
  const std::uint32_t argument2 = wire::ReadLe32(parameters.data() + 8);
  const std::size_t length = command.data.size();

  if (code == wire::kVuChangeSerial.code || code == wire::kVuChangeModel.code) {
    if (command.direction != DataDirection::None) return Outcome::Aborted;
    const bool serial = code == wire::kVuChangeSerial.code;
    const std::size_t offset = serial ? wire::kIdentifySerialOffset : wire::kIdentifyModelOffset;
    const std::size_t size = serial ? wire::kIdentifySerialLength : wire::kIdentifyModelLength;
    // Read before the text is overwritten, because the new text would break the checksum. Only a
    // page that had a valid checksum is sealed again.
    const bool sealed = HasValidIdentifyChecksum(identify);
    // The text comes in ATA byte order already, as IDENTIFY reports it.
    std::memcpy(identify.data() + offset, parameters.data() + wire::kVendorIdentityTextOffset, size);
    if (sealed) SealIdentifyChecksum(identify);
    return Outcome::Done;
  }
  if (code == wire::kVuEraseCountWrite.code) {
    const std::uint32_t blocks = settings_.nandParameters[wire::kNandLogTotBlcks];
    // Rounds up to whole pages; bytes after the last count are ignored. With no blocks this is 0
    // pages, which is refused below.
    const std::size_t pages = (std::size_t {blocks} * 4 + kPage - 1) / kPage;
    if (command.direction != DataDirection::Out || pages == 0 || length != pages * kPage) return Outcome::Aborted;
    settings_.eraseCounts.assign(blocks, 0);
    for (std::uint32_t i = 0; i < blocks; ++i) settings_.eraseCounts[i] = wire::ReadLe32(command.data.data() + 4 * i);
    eraseCountsChanged_ = true;
    return Outcome::Done;
  }

  // Everything else reads.
  if (command.direction != DataDirection::In || length == 0 || length % kPage != 0) return Outcome::Aborted;
  // Whatever a read does not fill is therefore zero, not the caller's old bytes. Refusals further
  // down also leave the buffer cleared.
  std::fill(command.data.begin(), command.data.end(), 0);
  const auto copy = [&](const std::vector<std::uint8_t>& bytes, std::size_t from) {
    // Starting at or past the end is no error: the buffer stays zero and the read is done. A
    // shorter remainder is followed by zeros, a longer one is cut to the buffer.
    if (from < bytes.size()) {
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(from), std::min(length, bytes.size() - from),
                  command.data.begin());
    }
    return Outcome::Done;
  };
  if (code == wire::kVuInternalVersion.code) {
    const std::string version =
        settings_.internalVersion.empty() ? FirmwareRevision(identify) : settings_.internalVersion;
    return copy(std::vector<std::uint8_t>(version.begin(), version.end()), 0);
  }
  if (code == wire::kVuDeviceInfo.code) return copy(DeviceInfo(identify), 0);
  if (code == wire::kVuNandParameters.code) {
    std::vector<std::uint8_t> bytes;
    for (const std::uint32_t value : settings_.nandParameters) AppendWord(bytes, value);
    return copy(bytes, 0);
  }
  if (code == wire::kVuUartPage.code) {
    if (length != wire::kUartPageSize) return Outcome::Aborted;
    // A page beyond the log reads as zeros rather than being refused.
    if (argument1 >= settings_.uartPages.size()) return Outcome::Done;
    const std::string& text = settings_.uartPages[argument1];
    return copy(std::vector<std::uint8_t>(text.begin(), text.end()), 0);
  }
  if (code == wire::kVuVthMax.code) {
    wire::WriteLe32(command.data.data(), settings_.vthSteps);
    return Outcome::Done;
  }
  if (code == wire::kVuVthCellCounts.code) {
    // Arguments: address, block, step, word lines.
    const std::uint32_t block = argument2;
    const std::uint32_t step = wire::ReadLe32(parameters.data() + 12);
    const std::uint32_t wordLines = wire::ReadLe32(parameters.data() + 16);
    const std::uint32_t first = wordLines & 0xFFFF;
    const std::uint32_t last = wordLines >> 16;
    // The order test comes first because last - first would wrap when last is smaller. A step
    // equal to vthSteps is still accepted.
    if (last < first || last - first + 1 > wire::kVthMaxWordLinesPerRead || step > settings_.vthSteps) {
      return Outcome::Aborted;
    }
    for (std::uint32_t wl = first; wl <= last; ++wl) {
      wire::WriteLe32(command.data.data() + 4 * (wl - first), CellCount(block, wl, step));
    }
    return Outcome::Done;
  }
  // The paged reads: argument 2 is the page of the stream.
  const std::vector<std::uint8_t> stream = Stream(code, argument1);
  // Known codes never give an empty stream: lists carry their count word and the SMART record has
  // a fixed size.
  if (stream.empty()) return Outcome::Aborted;
  // The offset counts from the start of the stream, count word included, so in a list only page 0
  // begins with the count.
  return copy(stream, std::size_t {argument2} * kPage);
}

std::vector<std::uint8_t> SimVendorCommands::Stream(std::uint32_t code, std::uint32_t argument) const {
  if (code == wire::kVuDefectList.code) {
    std::vector<std::uint32_t> entries;
    for (const SimDefect& defect : settings_.defects) {
      if (defect.type == argument) {
        // Channel 1, die 2, block 3 packs to 0x00030201. Die and block are widened first, so that
        // shifting a large block number stays in unsigned arithmetic.
        entries.push_back(defect.channel | (std::uint32_t {defect.die} << 8) | (std::uint32_t {defect.block} << 16));
      }
    }
    return ListStream(entries);
  }
  if (code == wire::kVuProgramEraseLog.code) {
    return ListStream(LogWords(settings_.programEraseLog, wire::kProgramEraseLogEntryWords));
  }
  if (code == wire::kVuReadErrorLog.code)
    return ListStream(LogWords(settings_.readErrorLog, wire::kReadErrorLogEntryWords));
  if (code == wire::kVuEraseCountRead.code) return ListStream(settings_.eraseCounts);
  if (code == wire::kVuSmartRecord.code) {
    std::vector<std::uint8_t> record = settings_.smartRecord;
    // Cuts a longer record as well as padding a shorter one.
    record.resize(wire::kVarnexSmartRecordSize, 0);
    return record;
  }
  return {};
}

std::vector<std::uint8_t> SimVendorCommands::DeviceInfo(const SectorPage& identify) const {
  std::vector<std::uint8_t> block(wire::kDeviceInfoSize, 0);
  const std::string revision = FirmwareRevision(identify);
  // Row 0 holds 8 bytes, so a longer revision is cut there and a shorter one is followed by zeros.
  std::copy_n(revision.begin(), std::min<std::size_t>(revision.size(), 8), block.begin());
  wire::WriteLe32(block.data() + kInfoCustomerCodeOffset, settings_.customerCode);
  for (std::size_t i = 0; i < 3; ++i) {
    // Parameters 0 to 2 land at bytes 28, 32 and 36; the default settings give 4, 2 and 1.
    wire::WriteLe32(block.data() + kInfoChannelsOffset + 4 * i, settings_.nandParameters[i]);
  }
  // A password of 32 bytes or more fills the row with no terminating zero.
  std::copy_n(settings_.securityPassword.begin(), std::min(settings_.securityPassword.size(), kInfoPasswordLength),
              block.begin() + kInfoPasswordOffset);
  return block;
}

}  // namespace flox::platform::sim
