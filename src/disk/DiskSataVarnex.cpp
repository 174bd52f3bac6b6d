#include "disk/DiskSataVarnex.h"

#include "platform/wire/LittleEndian.h"

namespace flox {
namespace {

// Position of VU_OEM_CUSTOMER in the device-information block: after the 8-byte firmware
// revision and three 32-bit rows.
constexpr std::size_t kDeviceInfoCustomerOffset = 20;

}  // namespace

CDiskSataVarnexBase::CDiskSataVarnexBase() { OemFlag = 1; }

std::wstring CDiskSataVarnexBase::GetModelTypeName() { return L"BreltPlus"; }

std::wstring CDiskSataVarnexBase::GetInternalFWVersion() {
  // The version is read in vendor mode. Until the vendor-unique exchange is wired to this
  // class, enabling it is refused and the version is empty, as after any failed read.
  EnableVendorMode();
  return {};
}

std::int32_t CDiskSataVarnexBase::UpdateCustomerCode() {
  std::vector<std::uint8_t> block;
  if (GetDeviceInfo(block) == 0 || block.size() < kDeviceInfoCustomerOffset + 4) return 0;
  const std::uint32_t code = platform::wire::ReadLe32(block.data() + kDeviceInfoCustomerOffset);
  SetCustomerCode(static_cast<std::int32_t>(code));
  return 1;
}

bool CDiskSataVarnexBase::GetSMARTInfo(CSataSMARTInfo& info) {
  return ReadAndParseSMART(info, GetCustomerCode());
}

bool CDiskSataVarnexBase::EnableVendorMode() {
  LogUnsupported("CDiskSataVarnexBase::EnableVendorMode");
  return false;
}

std::int32_t CDiskSataVarnexBase::SetUartLogMode(std::int32_t) {
  LogUnsupported("CDiskSataVarnexBase::SetUartLogMode");
  return 0;
}

std::int32_t CDiskSataVarnexBase::SetUartLogFlushBuffers() {
  LogUnsupported("CDiskSataVarnexBase::SetUartLogFlushBuffers");
  return 0;
}

std::int32_t CDiskSataVarnexBase::GetUartLogNandConfig(std::vector<std::uint8_t>&) {
  LogUnsupported("CDiskSataVarnexBase::GetUartLogNandConfig");
  return 0;
}

std::int32_t CDiskSataVarnexBase::ReadPage(std::int32_t, std::vector<std::uint8_t>&) {
  LogUnsupported("CDiskSataVarnexBase::ReadPage");
  return 0;
}

std::int32_t CDiskSataVarnexBase::PrintDistribution(VthRequest&, std::span<const std::uint32_t>) {
  LogUnsupported("CDiskSataVarnexBase::PrintDistribution");
  return 0;
}

std::int32_t CDiskSataVarnexBase::GetReadBiasOfCellVth(const VthRequest&, std::int32_t,
                                                       std::int32_t&) {
  LogUnsupported("CDiskSataVarnexBase::GetReadBiasOfCellVth");
  return 0;
}

std::int32_t CDiskSataVarnexBase::GetCellCountsOfVth(const VthRequest&, std::int32_t,
                                                     std::vector<std::uint32_t>&) {
  LogUnsupported("CDiskSataVarnexBase::GetCellCountsOfVth");
  return 0;
}

std::int32_t CDiskSataVarnexBase::GetMaxVth(const VthRequest&, std::int32_t&) {
  LogUnsupported("CDiskSataVarnexBase::GetMaxVth");
  return 0;
}

std::int32_t CDiskSataVarnexBase::GetVarnexSMARTLog(std::vector<std::uint8_t>&) {
  LogUnsupported("CDiskSataVarnexBase::GetVarnexSMARTLog");
  return 0;
}

std::int32_t CDiskSataVarnexBase::GetNandParam(std::vector<std::uint32_t>&) {
  LogUnsupported("CDiskSataVarnexBase::GetNandParam");
  return 0;
}

std::int32_t CDiskSataVarnexBase::GetDefectList(std::int32_t, std::vector<std::uint32_t>&) {
  LogUnsupported("CDiskSataVarnexBase::GetDefectList");
  return 0;
}

std::int32_t CDiskSataVarnexBase::GetPEErrorLog(std::vector<std::uint32_t>&) {
  LogUnsupported("CDiskSataVarnexBase::GetPEErrorLog");
  return 0;
}

std::int32_t CDiskSataVarnexBase::GetReadErrorLog(std::vector<std::uint32_t>&) {
  LogUnsupported("CDiskSataVarnexBase::GetReadErrorLog");
  return 0;
}

std::int32_t CDiskSataVarnexBase::GetPECount(std::vector<std::uint32_t>&) {
  LogUnsupported("CDiskSataVarnexBase::GetPECount");
  return 0;
}

std::int32_t CDiskSataVarnexBase::SetPECounts(std::span<const std::uint32_t>) {
  LogUnsupported("CDiskSataVarnexBase::SetPECounts");
  return 0;
}

std::int32_t CDiskSataVarnexBase::SetVendorModeKey(std::uint32_t key) {
  vendorModeKey_ = key;
  return 1;
}

std::int32_t CDiskSataVarnexBase::GetDeviceInfo(std::vector<std::uint8_t>&) {
  LogUnsupported("CDiskSataVarnexBase::GetDeviceInfo");
  return 0;
}

std::int32_t CDiskSataVarnexBase::GetVthVoltage(std::int32_t, std::int32_t&) {
  LogUnsupported("CDiskSataVarnexBase::GetVthVoltage");
  return 0;
}

std::wstring CDiskSataVarnexBootMode::GetModelTypeName() { return L"Bootstrap"; }

std::wstring CDiskSataVarnexBootMode::GetInternalFWVersion() { return L"UNKNOWN"; }

std::int32_t CDiskSataVarnexBootMode::UpdateCustomerCode() {
  LogUnsupported("CDiskSataVarnexBootMode::UpdateCustomerCode");
  return 0;
}

std::wstring CDiskSataVarnexQX211::GetModelTypeName() { return L"QX211"; }

std::wstring CDiskSataVarnexQX213::GetModelTypeName() { return L"QX213"; }

std::wstring CDiskSataVarnexQX301::GetModelTypeName() { return L"QX301"; }

}  // namespace flox
