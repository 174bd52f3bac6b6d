#pragma once
// WMI of the simulated machine. It answers the one query discovery runs,
//   SELECT * FROM Win32_DiskDrive WHERE DeviceID="\\\\.\\PHYSICALDRIVE<n>"
// in ROOT\CIMV2, with one object carrying SCSIPort and SCSIBus for a present drive that
// has a SCSI address, and no object otherwise. Other queries are refused.
#include "platform/Wmi.h"

namespace flox::platform::sim {

class SimMachine;

// HRESULTs of the refusals.
inline constexpr std::int32_t kWbemInvalidNamespace = static_cast<std::int32_t>(0x8004100Eu);
inline constexpr std::int32_t kWbemInvalidQuery = static_cast<std::int32_t>(0x80041017u);
inline constexpr std::int32_t kWbemFailed = static_cast<std::int32_t>(0x80041001u);

class SimWmi final : public IWmi {
 public:
  explicit SimWmi(const SimMachine& machine) : machine_(machine) {}
  std::int32_t ExecQuery(std::wstring_view nameSpace, std::wstring_view wql, std::vector<WmiObject>& objects) override;

 private:
  const SimMachine& machine_;
};

}  // namespace flox::platform::sim
