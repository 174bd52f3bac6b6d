#pragma once
// IOCTL_STORAGE_QUERY_PROPERTY: the query, the head of the device descriptor and the bus
// types the system meets.
#include <cstddef>
#include <cstdint>

namespace flox::platform::wire {

// STORAGE_PROPERTY_QUERY and the head of STORAGE_DEVICE_DESCRIPTOR.
struct StoragePropertyQuery {
  std::uint32_t PropertyId;  // 0 StorageDeviceProperty
  std::uint32_t QueryType;   // 0 PropertyStandardQuery
  std::uint8_t AdditionalParameters[4];
};
static_assert(sizeof(StoragePropertyQuery) == 12);

struct StorageDeviceDescriptor {
  std::uint32_t Version;
  std::uint32_t Size;
  std::uint8_t DeviceType;
  std::uint8_t DeviceTypeModifier;
  std::uint8_t RemovableMedia;
  std::uint8_t CommandQueueing;
  std::uint32_t VendorIdOffset;
  std::uint32_t ProductIdOffset;
  std::uint32_t ProductRevisionOffset;
  std::uint32_t SerialNumberOffset;
  std::uint32_t BusType;
  std::uint32_t RawPropertiesLength;
  std::uint8_t RawDeviceProperties[4];
};
static_assert(sizeof(StorageDeviceDescriptor) == 40);
static_assert(offsetof(StorageDeviceDescriptor, BusType) == 28);

// STORAGE_BUS_TYPE values the system meets.
namespace bus {
inline constexpr std::uint32_t kUnknown = 0;
inline constexpr std::uint32_t kScsi = 1;
inline constexpr std::uint32_t kAtapi = 2;
inline constexpr std::uint32_t kAta = 3;
inline constexpr std::uint32_t kUsb = 7;
inline constexpr std::uint32_t kRaid = 8;
inline constexpr std::uint32_t kSas = 10;
inline constexpr std::uint32_t kSata = 11;
inline constexpr std::uint32_t kVirtual = 14;
inline constexpr std::uint32_t kNvme = 17;
}  // namespace bus

}  // namespace flox::platform::wire
