#pragma once
// The Windows device paths the storage stacks open: "\\.\PhysicalDrive%d",
// "\\.\Scsi%d:" and "\\.\%c:". Names match without regard to letter case; numbers are
// plain decimal without sign or leading zeros, as the object manager names them.
#include <optional>
#include <string_view>

namespace flox::platform {

struct DevicePath {
  enum class Kind { PhysicalDrive, ScsiPort, Volume };
  Kind kind = Kind::PhysicalDrive;
  int number = 0;          // drive or port number
  wchar_t letter = L'\0';  // volume letter, upper case

  bool operator==(const DevicePath&) const = default;
};

// Numbers above this name no device.
inline constexpr int kMaxDeviceNumber = 255;

std::optional<DevicePath> ParseDevicePath(std::wstring_view path);

// N of "\\.\PhysicalDrive<N>"; nothing for any other path.
std::optional<int> PhysicalDriveNumberOf(std::wstring_view path);

}  // namespace flox::platform
