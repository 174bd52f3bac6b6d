#include "ata/AtaCommands.h"
#include "platform/wire/Ata.h"

namespace flox {
namespace {

namespace wire = platform::wire;

constexpr std::uint8_t kIdentifyDevice = 0xEC;
constexpr std::uint8_t kSmart = 0xB0;
constexpr std::uint8_t kReadLogExt = 0x2F;
constexpr std::uint8_t kWriteLogExt = 0x3F;
constexpr std::uint8_t kDownloadMicrocode = 0x92;
constexpr std::uint8_t kStandbyImmediate = 0xE0;

constexpr std::uint16_t kSmartReadData = 0xD0;
constexpr std::uint16_t kSmartReadThresholds = 0xD1;
// LBA mid and high of every SMART command.
constexpr std::uint16_t kSmartSignatureMid = 0x4F;
constexpr std::uint16_t kSmartSignatureHigh = 0xC2;

constexpr std::uint16_t kDataInDma = wire::kAtaFlagsDataIn | wire::kAtaFlagsUseDma;
constexpr std::uint16_t kDataIn48BitDma = kDataInDma | wire::kAtaFlags48BitCommand;
constexpr std::uint16_t kDataOut48BitDma =
    wire::kAtaFlagsDataOut | wire::kAtaFlags48BitCommand | wire::kAtaFlagsUseDma;
constexpr std::uint16_t kDataOutDma = wire::kAtaFlagsDataOut | wire::kAtaFlagsUseDma;

// One 512-byte block in, with its zeroed buffer ready before the command is sent.
void PresetOneBlockIn(CSataCmd& command, std::uint8_t code) {
  command.SetAtaFlags(kDataInDma);
  command.SetCommand(code);
  command.SetSectorCount(1, 1);
}

void PresetSmart(CSataCmd& command, std::uint16_t subcommand) {
  PresetOneBlockIn(command, kSmart);
  command.SetFeatures(subcommand);
  command.SetLbaMidPair(kSmartSignatureMid);
  command.SetLbaHighPair(kSmartSignatureHigh);
}

}  // namespace

CSataAtaIdentify::CSataAtaIdentify() { PresetOneBlockIn(*this, kIdentifyDevice); }

CSataAtaSMARTReadData::CSataAtaSMARTReadData() { PresetSmart(*this, kSmartReadData); }

CSataAtaSMARTThreshHoldData::CSataAtaSMARTThreshHoldData() {
  PresetSmart(*this, kSmartReadThresholds);
}

CSataAtaReadLogExt::CSataAtaReadLogExt() {
  SetAtaFlags(kDataIn48BitDma);
  SetCommand(kReadLogExt);
  is48Bit_ = 1;
}

CSataAtaWriteLogExt::CSataAtaWriteLogExt() {
  SetAtaFlags(kDataOut48BitDma);
  SetCommand(kWriteLogExt);
  is48Bit_ = 1;
}

CSataAtaDownloadMicrocode::CSataAtaDownloadMicrocode() {
  SetAtaFlags(kDataOutDma);
  SetCommand(kDownloadMicrocode);
}

CSataStandbyImmediate::CSataStandbyImmediate() {
  SetAtaFlags(wire::kAtaFlagsNoData);
  SetCommand(kStandbyImmediate);
}

}  // namespace flox
