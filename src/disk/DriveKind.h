#pragma once
// A row of the drive catalog: every fact the project holds about a kind of drive, from the
// class that serves it to the names and identifiers it reports. The rows themselves and the
// rules that pick one for a model number live in discovery/DriveCatalog; a disk object
// carries the row its factory chose, and its class reads its names from there.
#include <cstdint>
#include <string_view>
#include <variant>

namespace flox {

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

struct DriveKind {
  DriveBus bus;
  std::variant<SataDiskClass, NvmeDiskClass> diskClass;  // of the bus
  std::wstring_view className;                           // the name of the disk class that serves the drive
  std::wstring_view name;                                // the kind flox-service lists: a model or family, or "unknown"
  std::wstring_view typeName;                            // what GetModelTypeName answers; "UNKNOWN" for no model
  std::int32_t productId;                                // what GetProductId answers
  std::int32_t vendorId;                                 // what GetVendorId answers
  bool known;                                            // a kind of the maker's own drives
  std::uint32_t families;                                // service_family bits (DriveCatalog.h)
};

}  // namespace flox
