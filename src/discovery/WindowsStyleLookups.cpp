#include "discovery/WindowsStyleLookups.h"

#include "discovery/VolumeLookups.h"
#include "discovery/WmiDiskDrive.h"
#include "platform/Platform.h"

namespace flox {

std::wstring WindowsStyleLookups::GetVolumeText(int driveNumber) { return flox::GetVolumeText(driveNumber); }

std::int32_t WindowsStyleLookups::GetDiskCapacityGB(int driveNumber) { return flox::GetDiskCapacityGB(driveNumber); }

bool WindowsStyleLookups::QueryScsiAddress(int driveNumber, std::int32_t& port, std::int32_t& bus) {
  // One lookup object per question; it holds its connection only for this call.
  CVarnex_WMI_Win32_DiskDrive wmi;
  if (wmi.QueryScsiAddress(driveNumber, port, bus)) return true;
  if (wmi.LastQueryResult() != CVarnex_WMI_Win32_DiskDrive::kOk) return false;
  // The instrumentation answered and lists no SCSI address for the drive.
  port = -1;
  bus = -1;
  return true;
}

platform::IDiskLookups& DriveLookups() {
  static WindowsStyleLookups windowsStyle;  // holds nothing between calls
  platform::IDiskLookups* installed = platform::Current().lookups;
  return installed != nullptr ? *installed : windowsStyle;
}

}  // namespace flox
