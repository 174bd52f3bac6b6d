/*
 * Asks the management instrumentation for one physical drive's SCSI address. QueryScsiAddress
 * formats the query, OpenQuery runs it and stores the objects, NextObject walks them by index, and
 * CloseQuery empties the set. The last query's status outlives the close, so a caller can tell a
 * failed query from a drive that was not listed.
 */
#include "discovery/WmiDiskDrive.h"

#include <string>

#include "log/Format.h"
#include "platform/Platform.h"

namespace flox {
namespace {

constexpr std::wstring_view kNamespace = L"ROOT\\CIMV2";
// In WQL a pair of backslashes stands for one, so the value compared is
// \\.\PHYSICALDRIVE and the number.
constexpr std::wstring_view kQueryPattern = LR"(SELECT * FROM Win32_DiskDrive WHERE DeviceID="\\\\.\\PHYSICALDRIVE%d")";

// Reads one integer property; false when the object does not carry it.
bool ReadProperty(const platform::WmiObject& object, const wchar_t* name, std::int32_t& value) {
  const auto found = object.properties.find(name);
  if (found == object.properties.end()) return false;
  value = found->second;
  return true;
}

}  // namespace

CVarnex_WMI_Win32_DiskDrive::~CVarnex_WMI_Win32_DiskDrive() { CloseQuery(); }

bool CVarnex_WMI_Win32_DiskDrive::QueryScsiAddress(std::int32_t driveNumber, std::int32_t& port, std::int32_t& bus) {
  CloseQuery();
  const std::wstring query = FormatText(kQueryPattern, driveNumber);
  lastQueryResult_ = OpenQuery(kNamespace, query);
  if (lastQueryResult_ != kOk) {
    CloseQuery();
    return false;
  }
  int returned = 0;
  // The pointer refers into results_, so it is valid only until CloseQuery.
  while (const platform::WmiObject* object = NextObject()) {
    // A missing property leaves its output unchanged, yet the object still counts as returned.
    // With several objects, the last one carrying a property wins.
    ReadProperty(*object, L"SCSIBus", bus);
    ReadProperty(*object, L"SCSIPort", port);
    ++returned;
  }
  CloseQuery();
  return returned > 0;
}

std::int32_t CVarnex_WMI_Win32_DiskDrive::OpenQuery(std::wstring_view nameSpace, std::wstring_view query) {
  if (nameSpace.empty() || query.empty()) return kFalse;
  // Results are collected locally, so a failed query leaves the members as they were.
  std::vector<platform::WmiObject> objects;
  const std::int32_t result = platform::Wmi().ExecQuery(nameSpace, query, objects);
  if (result != kOk) return result;
  results_ = std::move(objects);
  nextResult_ = 0;
  comInitialised_ = 1;
  return kOk;
}

void CVarnex_WMI_Win32_DiskDrive::CloseQuery() {
  results_.clear();
  nextResult_ = 0;
  comInitialised_ = 0;
}

const platform::WmiObject* CVarnex_WMI_Win32_DiskDrive::NextObject() {
  if (nextResult_ >= results_.size()) return nullptr;
  return &results_[nextResult_++];
}

}  // namespace flox
