#pragma once
// The SCSI port and bus of a physical drive, read from the Win32_DiskDrive class of the
// management instrumentation. The connection and the query's result set live from
// OpenQuery to CloseQuery; QueryScsiAddress sets up and releases both in one call.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Wmi.h"

namespace flox {

class CVarnex_WMI_Win32_DiskDrive {
 public:
  static constexpr std::int32_t kOk = 0;     // S_OK
  static constexpr std::int32_t kFalse = 1;  // S_FALSE

  CVarnex_WMI_Win32_DiskDrive() = default;
  virtual ~CVarnex_WMI_Win32_DiskDrive();
  CVarnex_WMI_Win32_DiskDrive(const CVarnex_WMI_Win32_DiskDrive&) = delete;
  CVarnex_WMI_Win32_DiskDrive& operator=(const CVarnex_WMI_Win32_DiskDrive&) = delete;

  // Writes SCSIPort and SCSIBus of "\\.\PHYSICALDRIVE<driveNumber>" where WMI has them;
  // true when WMI returned the drive at all. Outputs stay untouched for an unknown drive.
  bool QueryScsiAddress(std::int32_t driveNumber, std::int32_t& port, std::int32_t& bus);
  // What OpenQuery answered in the last QueryScsiAddress: kOk when the instrumentation ran
  // the query, whether or not it listed the drive.
  std::int32_t LastQueryResult() const { return lastQueryResult_; }

  // Connects to the namespace and runs the query; kOk on success, kFalse when either text
  // is empty, the failure code of the instrumentation otherwise.
  std::int32_t OpenQuery(std::wstring_view nameSpace, std::wstring_view query);
  // Releases the result set of the last query.
  void CloseQuery();

 private:
  // Next object of the result set, or null at its end.
  const platform::WmiObject* NextObject();

  std::vector<platform::WmiObject> results_;
  std::size_t nextResult_ = 0;
  std::int32_t comInitialised_ = 0;
  std::int32_t lastQueryResult_ = kFalse;
};

}  // namespace flox
