#include "discovery/VolumeLookups.h"

#include "ata/DeviceControl.h"
#include "ata/DeviceOpen.h"
#include "log/Format.h"
#include "platform/Platform.h"
#include "platform/wire/DiskExtents.h"

namespace flox {
namespace {

// Each entry of the logical-drive list is "X:\" and a terminating zero.
constexpr std::size_t kDriveStringEntryLength = 4;

}  // namespace

std::int32_t GetVolumeDiskNumber(wchar_t driveLetter) {
  const std::wstring path = FormatText(L"\\\\.\\%c:", driveLetter);
  DeviceHandle volume(platform::Storage().Open(path, platform::Access::ReadOnly, false));
  if (!volume.IsValid()) return -1;

  // Room for one extent only: a volume spread over several drives does not fit, the call
  // fails and the volume belongs to none of them.
  platform::wire::VolumeDiskExtents extents {};
  const platform::IoResult io = SendDeviceControl(volume.Get(), platform::ioctl::kVolumeGetVolumeDiskExtents, nullptr,
                                                  0, &extents, sizeof(extents), nullptr);
  volume.Close();
  if (!io.ok || extents.NumberOfDiskExtents < 1) return -1;
  return static_cast<std::int32_t>(extents.DiskNumber);
}

std::wstring GetVolumeText(std::int32_t driveNumber) {
  std::wstring text;
  const std::wstring roots = platform::Storage().LogicalDriveStrings();
  for (std::size_t start = 0; start < roots.size(); start += kDriveStringEntryLength) {
    const wchar_t letter = roots[start];
    if (GetVolumeDiskNumber(letter) != driveNumber) continue;
    if (!text.empty()) text += L',';
    text += letter;
  }
  if (text.empty()) text = L"Unallocated";
  return text;
}

std::int32_t GetDiskCapacityGB(std::int32_t driveNumber) {
  DeviceHandle drive(OpenPhysicalDrive(driveNumber, 0));
  if (!drive.IsValid()) return 0;

  platform::wire::DiskGeometryEx geometry {};
  const platform::IoResult io = SendDeviceControl(drive.Get(), platform::ioctl::kDiskGetDriveGeometryEx, nullptr, 0,
                                                  &geometry, sizeof(geometry), nullptr);
  drive.Close();
  if (!io.ok) return 0;
  return static_cast<std::int32_t>(geometry.DiskSize / 1'000'000'000);
}

}  // namespace flox
