/*
 * Each constructor loads the registers that are fixed for its command, so that a caller adds only
 * what varies before sending. Commands that read one block share PresetOneBlockIn, and the two
 * SMART reads go through PresetSmart on top of it.
 */
#include "ata/AtaCommands.h"
#include "platform/wire/Ata.h"

namespace flox {
namespace {

namespace wire = platform::wire;

constexpr std::uint16_t kDataInDma = wire::kAtaFlagsDataIn | wire::kAtaFlagsUseDma;
constexpr std::uint16_t kDataIn48BitDma = kDataInDma | wire::kAtaFlags48BitCommand;
constexpr std::uint16_t kDataOut48BitDma = wire::kAtaFlagsDataOut | wire::kAtaFlags48BitCommand | wire::kAtaFlagsUseDma;
constexpr std::uint16_t kDataOutDma = wire::kAtaFlagsDataOut | wire::kAtaFlagsUseDma;

// One 512-byte block in, with its zeroed buffer ready before the command is sent.
void PresetOneBlockIn(CSataCmd& command, std::uint8_t code) {
  command.SetAtaFlags(kDataInDma);
  command.SetCommand(code);
  command.SetSectorCount(1, 1);
}

// SMART shares one command code, so the features register selects the operation. A drive aborts
// the command unless LBA mid and high hold the signature.
void PresetSmart(CSataCmd& command, std::uint16_t subcommand) {
  PresetOneBlockIn(command, wire::kAtaSmart);
  command.SetFeatures(subcommand);
  command.SetLbaMidPair(wire::kAtaSmartSignatureMid);
  command.SetLbaHighPair(wire::kAtaSmartSignatureHigh);
}

}  // namespace

CSataAtaIdentify::CSataAtaIdentify() { PresetOneBlockIn(*this, wire::kAtaIdentifyDevice); }

CSataAtaSMARTReadData::CSataAtaSMARTReadData() { PresetSmart(*this, wire::kAtaSmartReadData); }

CSataAtaSMARTThreshHoldData::CSataAtaSMARTThreshHoldData() { PresetSmart(*this, wire::kAtaSmartReadThresholds); }

// The log commands use 48-bit addressing, marked both in the ATA flags and in is48Bit_; keep the
// two in step.
CSataAtaReadLogExt::CSataAtaReadLogExt() {
  SetAtaFlags(kDataIn48BitDma);
  SetCommand(wire::kAtaReadLogExt);
  is48Bit_ = 1;
}

CSataAtaWriteLogExt::CSataAtaWriteLogExt() {
  SetAtaFlags(kDataOut48BitDma);
  SetCommand(wire::kAtaWriteLogExt);
  is48Bit_ = 1;
}

CSataAtaDownloadMicrocode::CSataAtaDownloadMicrocode() {
  SetAtaFlags(kDataOutDma);
  SetCommand(wire::kAtaDownloadMicrocode);
}

// No data moves in either direction, so neither a direction nor a DMA flag is set.
CSataStandbyImmediate::CSataStandbyImmediate() {
  SetAtaFlags(wire::kAtaFlagsNoData);
  SetCommand(wire::kAtaStandbyImmediate);
}

}  // namespace flox
