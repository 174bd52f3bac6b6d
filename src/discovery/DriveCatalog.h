#pragma once
// Everything the project knows about drive identities, in one table: which disk class
// serves a model number on each bus, whether flox updates the drive and with which image,
// and which families of service commands apply to it. The scan, both disk factories, the
// supported-model table and flox-service ask here; nobody else decides.
#include <cstdint>
#include <span>
#include <string_view>

namespace flox {

class CDisk;

enum class DriveBus { Sata, Nvme };

enum class SataDiskClass {
  SataBase,        // CDiskSataBase: any other maker's drive
  VarnexBase,      // CDiskSataVarnexBase
  VarnexBootMode,  // CDiskSataVarnexBootMode
  VarnexQX211,
  VarnexQX213,
  VarnexQX301,
  VarnexQB301,
};

enum class NvmeDiskClass {
  Base,
  Talvex,
  Morvin,
  MorvinPlus,
  MorvinPlusQP511,
  Morvin2,
  Quillon,
};

// Families of service commands, as bits of DriveKind::families.
namespace service_family {
inline constexpr std::uint32_t kSataVendor = 1u << 0;         // the maker's SATA diagnostics
inline constexpr std::uint32_t kQx301Diagnostics = 1u << 1;   // UART log and Vth distribution
inline constexpr std::uint32_t kNvmeBasic = 1u << 2;          // identify, SMART, slots, update, APST
inline constexpr std::uint32_t kNvmeVendorDiagnostics = 1u << 3;  // Talvex and Morvin exports
}  // namespace service_family

// What the catalog says about one disk class.
struct DriveKind {
  DriveBus bus;
  int diskClass;               // the SataDiskClass or NvmeDiskClass value
  std::wstring_view className;  // "CDiskSataVarnexQX211"
  std::wstring_view name;       // shown by flox-service: "QX211", or "unknown"
  bool known;                   // a class of the maker's own drives
  std::uint32_t families;       // service_family bits
};

// The class for a trimmed model number; texts are compared with letter case, rows in
// order, the first match wins.
SataDiskClass ChooseSataDiskClass(std::wstring_view modelNumber);
NvmeDiskClass ChooseNvmeDiskClass(std::wstring_view modelNumber);

const DriveKind& KindOf(SataDiskClass diskClass);
const DriveKind& KindOf(NvmeDiskClass diskClass);
// The kind of a trimmed model number met on that bus.
const DriveKind& KindOfModel(DriveBus bus, std::wstring_view modelNumber);
// The kind of a disk object the factories made: its bus and its model name.
const DriveKind& KindOfDisk(const CDisk& disk);

// The drives flox updates: these model names (whole, without regard to letter case) at
// these capacities, each with one image per form factor.
struct UpdatableProduct {
  std::wstring_view modelName;     // as the drive reports it
  std::wstring_view capacityText;  // as CDiskModel::GetCapacityText formats it
};
struct UpdateImage {
  std::int32_t resourceId;
  std::int32_t formFactor;  // IDENTIFY word 168: 3 is 2.5-inch, 7 is M.2
};
inline constexpr std::wstring_view kUpdateTargetFirmware = L"N1550X08";
inline constexpr std::wstring_view kUpdateResourceType = L"FWBinary";
inline constexpr std::wstring_view kUpdatePpidRevision = L"A02";

std::span<const UpdatableProduct> UpdatableProducts();
std::span<const UpdateImage> UpdateImages();
// True when flox lists and updates a drive with this (trimmed) model name.
bool FloxUpdates(std::wstring_view modelName);

}  // namespace flox
