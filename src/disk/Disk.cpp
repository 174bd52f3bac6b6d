#include "disk/Disk.h"

#include "log/LogFile.h"
#include "platform/TextCodec.h"

namespace flox {

void CDisk::LogUnsupported(const char* qualifiedName) {
  WriteLog(L"[ERROR][%s] This disk doesn't support this feature!!!", platform::AnsiToWide(qualifiedName));
}

std::wstring CDisk::GetModelTypeName() {
  LogUnsupported("CDisk::GetModelTypeName");
  return L"UNKNOWN";
}

std::wstring CDisk::GetInternalFWVersion() {
  LogUnsupported("CDisk::GetInternalFWVersion");
  return L"UNKNOWN";
}

std::int32_t CDisk::GetSTDFALog_DefectList(std::int32_t, const std::wstring&, std::int32_t&) {
  LogUnsupported("CDisk::GetSTDFALog_DefectList");
  return 0;
}

std::int32_t CDisk::GetSTDFALog_ErrLogs(const std::wstring&) {
  LogUnsupported("CDisk::GetSTDFALog_ErrLogs");
  return 0;
}

std::int32_t CDisk::GetSTDFALog_PECount(const std::wstring&) {
  LogUnsupported("CDisk::GetSTDFALog_PECount");
  return 0;
}

std::int32_t CDisk::GetSTDFALog_SMART(const std::wstring&) {
  LogUnsupported("CDisk::GetSTDFALog_SMART");
  return 0;
}

std::int32_t CDisk::GetSTDFALog_SMART_EXTENSION(const std::wstring&) {
  LogUnsupported("CDisk::GetSTDFALog_SMART_EXTENSION");
  return 0;
}

std::int32_t CDisk::GetSTDFALog_SMART_EXTENSION_BIN(const std::wstring&) {
  LogUnsupported("CDisk::GetSTDFALog_SMART_EXTENSION_BIN");
  return 0;
}

bool CDisk::GetLogPage_BIN(std::int32_t, const std::wstring&) {
  LogUnsupported("CDisk::GetLogPage_BIN");
  return false;
}

std::int32_t CDisk::GetUARTLog(const std::wstring&, std::int32_t, std::int32_t, ProgressFunction, void*) {
  LogUnsupported("CDisk::GetUARTLog");
  return 0;
}

bool CDisk::CreateInterface() {
  LogUnsupported("CDisk::CreateInterface");
  return false;
}

bool CDisk::GetIdentify(std::vector<std::uint8_t>&, std::int32_t&) {
  LogUnsupported("CDisk::GetIdentify");
  return false;
}

bool CDisk::ReadFirmwareRevision(std::wstring&) {
  LogUnsupported("CDisk::ReadFirmwareRevision");
  return false;
}

bool CDisk::GetSMARTData(std::vector<std::uint8_t>&, std::int32_t&, std::vector<std::uint8_t>&, std::int32_t&) {
  LogUnsupported("CDisk::GetSMARTData");
  return false;
}

std::int32_t CDisk::GetFWParameterAsCSVFile(std::wstring&) {
  LogUnsupported("CDisk::GetFWParameterAsCSVFile");
  return 0;
}

std::int32_t CDisk::GetFWDeviceInfoAsCSVFile(std::wstring&) {
  LogUnsupported("CDisk::GetFWDeviceInfoAsCSVFile");
  return 0;
}

std::int32_t CDisk::UpdateCustomerCode() {
  LogUnsupported("CDisk::UpdateCustomerCode");
  return 0;
}

std::int32_t CDisk::UpdateFW(void*, const std::wstring&, ProgressFunction) {
  LogUnsupported("CDisk::UpdateFW");
  return 0;
}

std::int32_t CDisk::BackupDiskInfo(std::wstring&) {
  LogUnsupported("CDisk::BackupDiskInfo");
  return 0;
}

std::int32_t CDisk::RestoreDiskInfo(const std::wstring&) {
  LogUnsupported("CDisk::RestoreDiskInfo");
  return 0;
}

std::int32_t CDisk::ChangeSerialNumber(const std::wstring&) {
  LogUnsupported("CDisk::ChangeSerialNumber");
  return 0;
}

std::int32_t CDisk::ChangeModelNumber(const std::wstring&) {
  LogUnsupported("CDisk::ChangeModelNumber");
  return 0;
}

std::int32_t CDisk::SetEraseAll() {
  LogUnsupported("CDisk::SetEraseAll");
  return 0;
}

std::int32_t CDisk::SetFactory() {
  LogUnsupported("CDisk::SetFactory");
  return 0;
}

std::int32_t CDisk::GetVthInfo(VthRequest&, ProgressFunction, void*) {
  LogUnsupported("CDisk::GetVthInfo");
  return 0;
}

bool CDisk::SendStandByImmediate() {
  LogUnsupported("CDisk::SendStandByImmediate");
  return false;
}

bool CDisk::SetSecureErase(std::int32_t) {
  LogUnsupported("CDisk::SetSecureErase");
  return false;
}

bool CDisk::NORDA_Set_ePPID(const std::wstring&) {
  LogUnsupported("CDisk::NORDA_Set_ePPID");
  return false;
}

bool CDisk::NORDA_Get_ePPID(std::wstring&) {
  LogUnsupported("CDisk::NORDA_Get_ePPID");
  return false;
}

}  // namespace flox
