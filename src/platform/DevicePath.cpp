/*
 * Sorts a Windows device path into drive, SCSI port or volume by its prefix and shape, and refuses
 * whatever does not match in full. Both numbered kinds share one strict number parser.
 */
#include "platform/DevicePath.h"

#include <cwctype>

#include "platform/WideCompare.h"

namespace flox::platform {
namespace {

constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";

// At most three digits keep the sum far from overflow. "0" passes, "007" and "256" do not.
std::optional<int> ParseNumber(std::wstring_view digits) {
  if (digits.empty() || digits.size() > 3 || (digits.size() > 1 && digits[0] == L'0')) return std::nullopt;
  int value = 0;
  for (const wchar_t c : digits) {
    if (c < L'0' || c > L'9') return std::nullopt;
    value = value * 10 + (c - L'0');
  }
  if (value > kMaxDeviceNumber) return std::nullopt;
  return value;
}

}  // namespace

std::optional<DevicePath> ParseDevicePath(std::wstring_view path) {
  if (path.substr(0, kDevicePrefix.size()) != kDevicePrefix) return std::nullopt;
  std::wstring_view name = path.substr(kDevicePrefix.size());

  if (StartsWithIgnoringCase(name, L"PhysicalDrive")) {
    // 13 is the length of "PhysicalDrive"; a bare name leaves no digits and is refused.
    const auto number = ParseNumber(name.substr(13));
    if (!number) return std::nullopt;
    return DevicePath {DevicePath::Kind::PhysicalDrive, *number, L'\0'};
  }
  if (StartsWithIgnoringCase(name, L"Scsi") && name.size() > 5 && name.back() == L':') {
    // Drops the four letters and the colon: "Scsi12:" has 7 characters, so 2 remain, "12".
    const auto number = ParseNumber(name.substr(4, name.size() - 5));
    if (!number) return std::nullopt;
    return DevicePath {DevicePath::Kind::ScsiPort, *number, L'\0'};
  }
  if (name.size() == 2 && name[1] == L':') {
    const wchar_t letter = static_cast<wchar_t>(std::towupper(name[0]));
    // Checked after the upper-casing, so letters outside A to Z are refused.
    if (letter < L'A' || letter > L'Z') return std::nullopt;
    return DevicePath {DevicePath::Kind::Volume, 0, letter};
  }
  return std::nullopt;
}

std::optional<int> PhysicalDriveNumberOf(std::wstring_view path) {
  const std::optional<DevicePath> parsed = ParseDevicePath(path);
  if (!parsed || parsed->kind != DevicePath::Kind::PhysicalDrive) return std::nullopt;
  return parsed->number;
}

}  // namespace flox::platform
