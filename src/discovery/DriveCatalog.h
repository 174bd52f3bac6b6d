#pragma once
// Everything the project knows about drive identities, in one table: which row (disk
// class, names, identifiers, families of service commands; disk/DriveKind.h) a model number
// has on each bus, and whether flox updates the drive and with which image. The scan, both
// disk factories, the supported-model table and flox-service ask here; the disk classes
// read the row their factory stamped on them; nobody else decides.
#include <cstdint>
#include <span>
#include <string_view>

#include "disk/DriveKind.h"

namespace flox {

class CDiskModel;

// Families of service commands, as bits of DriveKind::families.
namespace service_family {
inline constexpr std::uint32_t kSataVendor = 1u << 0;             // the maker's SATA diagnostics
inline constexpr std::uint32_t kQx301Diagnostics = 1u << 1;       // UART log and Vth distribution
inline constexpr std::uint32_t kNvmeBasic = 1u << 2;              // identify, SMART, slots, update, APST
inline constexpr std::uint32_t kNvmeVendorDiagnostics = 1u << 3;  // Talvex and Morvin exports
}  // namespace service_family

// The row of a trimmed model number met on that bus: texts are compared with letter case,
// rules in order, the first match wins; a model number no rule knows gets the bus's
// unknown row. Rows are unique objects, so two rows are the same when their addresses are.
const DriveKind& KindOfModel(DriveBus bus, std::wstring_view modelNumber);
// The one row of a SATA class (each SATA class has one), for a disk object whose class the
// caller chooses.
const DriveKind& KindOf(SataDiskClass diskClass);
// The row the factory stamped on a disk object; one no factory made counts as unknown.
const DriveKind& KindOfDisk(const CDiskModel& disk);
// Whether the drive, given this model name, keeps the row it has now.
bool KeepsCatalogRow(const CDiskModel& disk, std::wstring_view modelName);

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
