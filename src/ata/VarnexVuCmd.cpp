#include "ata/VarnexVuCmd.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/wire/LittleEndian.h"
#include "platform/wire/VarnexVendor.h"

namespace flox {
namespace {

namespace wire = platform::wire;

constexpr std::uint16_t kDmaNoData = wire::kAtaFlagsUseDma;
constexpr std::uint16_t kDmaIn = wire::kAtaFlagsDataIn | wire::kAtaFlagsUseDma;
constexpr std::uint16_t kDmaOut = wire::kAtaFlagsDataOut | wire::kAtaFlagsUseDma;

// The registers every execute command shares; the count and data come from the caller.
void PresetExecute(CSataCmd& command, std::uint16_t flags) {
  command.SetAtaFlags(flags);
  command.SetFeatures(wire::kVendorExecuteFeatures);
  command.SetCommand(wire::kVendorCommand);
  command.SetDevice(wire::kVendorDevice);
  command.SetTimeout(wire::kVendorTimeoutSeconds);
}

}  // namespace

bool CSataVarnexVuCmd::InitVendorCommand(std::uint8_t pages, std::uint16_t ataFlags, std::uint32_t timeoutSeconds) {
  FreeDataBuffer();
  record_.PathId = 0;
  record_.TargetId = 0;
  record_.Lun = 0;
  std::memset(record_.PreviousTaskFile, 0, sizeof(record_.PreviousTaskFile));
  std::memset(record_.CurrentTaskFile, 0, sizeof(record_.CurrentTaskFile));
  record_.Length = sizeof(wire::AtaPassThroughDirect);
  record_.TimeOutValue = timeoutSeconds;
  record_.AtaFlags = ataFlags;
  AllocDataBuffer(std::int64_t {pages} * wire::kVendorPageSize);
  if (pages != 0 && record_.DataBuffer == nullptr) return false;
  record_.CurrentTaskFile[wire::kTfCount] = pages;
  sectorCount_ = pages;
  record_.CurrentTaskFile[wire::kTfDevice] = wire::kVendorDevice;
  record_.CurrentTaskFile[wire::kTfCommand] = wire::kVendorCommand;
  commandCode_ = wire::kVendorCommand;
  return true;
}

void CSataVarnexVuCmd::WriteParameters(std::span<const std::uint32_t> values) {
  if (record_.DataBuffer == nullptr || values.empty()) return;
  auto* page = static_cast<std::uint8_t*>(record_.DataBuffer);
  const std::size_t fit = std::min<std::size_t>(values.size(), record_.DataTransferLength / 4);
  for (std::size_t i = 0; i < fit; ++i) wire::WriteLe32(page + 4 * i, values[i]);
}

void CSataVarnexVuCmd::WriteThreeParameters() {
  const std::array<std::uint32_t, 3> values {parameter1_, parameter2_, parameter3_};
  WriteParameters(values);
}

void CSataVarnexVuCmd::SetParameter1(std::uint32_t value) {
  parameter1_ = value;
  WriteThreeParameters();
}

void CSataVarnexVuCmd::SetParameter2(std::uint32_t value) {
  parameter2_ = value;
  WriteThreeParameters();
}

void CSataVarnexVuCmd::SetParameter3(std::uint32_t value) {
  parameter3_ = value;
  WriteThreeParameters();
}

CSataVarnexVuExecuteCmd::CSataVarnexVuExecuteCmd() { PresetExecute(*this, kDmaNoData); }

CSataVarnexVuExecuteGet::CSataVarnexVuExecuteGet() { PresetExecute(*this, kDmaIn); }

CSataVarnexVuExecuteSet::CSataVarnexVuExecuteSet() { PresetExecute(*this, kDmaOut); }

}  // namespace flox
