/*
 * Answers a disk-drive query by matching its fixed beginning, unquoting the rest as the device ID
 * and looking that drive up in the machine. A malformed query is an error, while an unknown drive
 * is a success with no objects.
 */
#include "platform/sim/SimWmi.h"

#include <optional>
#include <string>

#include "platform/DevicePath.h"
#include "platform/WideCompare.h"
#include "platform/sim/SimMachine.h"

namespace flox::platform::sim {
namespace {

// The value of a WQL string literal that fills `literal` entirely: backslash escapes a
// backslash or a double quote.
std::optional<std::wstring> UnquoteLiteral(std::wstring_view literal) {
  // The size test keeps a lone quote from counting as both the opening and the closing one.
  if (literal.size() < 2 || literal.front() != L'"' || literal.back() != L'"') return std::nullopt;
  std::wstring value;
  for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
    wchar_t c = literal[i];
    // A bare quote would end the literal early, leaving text after it.
    if (c == L'"') return std::nullopt;
    if (c == L'\\') {
      // Here the backslash would escape the closing quote.
      if (i + 2 >= literal.size()) return std::nullopt;
      c = literal[++i];
      if (c != L'\\' && c != L'"') return std::nullopt;
    }
    value += c;
  }
  return value;
}

}  // namespace

std::int32_t SimWmi::ExecQuery(std::wstring_view nameSpace, std::wstring_view wql, std::vector<WmiObject>& objects) {
  // Cleared first, so a refused query leaves no objects from an earlier call.
  objects.clear();
  if (machine_.wmiFails()) return kWbemFailed;
  if (!EqualsIgnoringCase(nameSpace, L"ROOT\\CIMV2")) return kWbemInvalidNamespace;

  constexpr std::wstring_view kSelect = L"SELECT * FROM Win32_DiskDrive WHERE DeviceID=";
  if (!StartsWithIgnoringCase(wql, kSelect)) {
    return kWbemInvalidQuery;
  }
  const std::optional<std::wstring> deviceId = UnquoteLiteral(wql.substr(kSelect.size()));
  if (!deviceId) return kWbemInvalidQuery;

  const std::optional<int> number = PhysicalDriveNumberOf(*deviceId);
  const SimPhysicalDrive* drive = number ? machine_.FindDrive(*number) : nullptr;
  if (drive != nullptr && drive->present && drive->scsi) {
    WmiObject object;
    object.properties[L"Index"] = drive->number;
    object.properties[L"SCSIPort"] = drive->scsi->port;
    object.properties[L"SCSIBus"] = drive->scsi->bus;
    objects.push_back(std::move(object));
  }
  return 0;
}

}  // namespace flox::platform::sim
