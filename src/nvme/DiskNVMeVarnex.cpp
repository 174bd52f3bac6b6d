/*
 * Picks the driver-specific host interface for the maker's NVMe families and runs two vendor
 * operations through it. MakeInterface chooses between an in-box and an RST implementation, and
 * EnterEngineerMode and ReadVuLog need the chosen object in HostInterface before they can work.
 * Both open a handle of their own for the call and return false when either is missing.
 */
#include "nvme/DiskNVMeVarnex.h"

#include "ata/DeviceOpen.h"
#include "log/LogFile.h"
#include "nvme/NvmeStatusText.h"

namespace flox {
namespace {

constexpr std::uint32_t kEngineerMode = 1;

}  // namespace

std::unique_ptr<CHostDiskInterface> CDiskNVMeVarnexTalvex::MakeInterface(bool inBox) const {
  if (inBox) return std::make_unique<CNVMeVarnexTalvexWinInBox>();
  return std::make_unique<CNVMeVarnexTalvexWinIRST>();
}

// MorvinPlus, MorvinPlusQP511 and Morvin2 inherit this choice, so a change here reaches them too.
std::unique_ptr<CHostDiskInterface> CDiskNVMeVarnexMorvin::MakeInterface(bool inBox) const {
  if (inBox) return std::make_unique<CNVMeVarnexMorvinInBox>();
  return std::make_unique<CNVMeVarnexMorvinIRST>();
}

std::unique_ptr<CHostDiskInterface> CDiskNVMeVarnexQuillon::MakeInterface(bool inBox) const {
  if (inBox) return std::make_unique<CNVMeVarnexQuillonWinInBox>();
  return std::make_unique<CNVMeVarnexQuillonWinIRST>();
}

bool CDiskNVMeVarnexMorvin::EnterEngineerMode() {
  DeviceHandle handle(OpenControlHandle());
  if (!HostInterface || !handle.IsValid()) return false;
  NVMeStatusWord status = 0;
  return HostInterface->NVMe_SetFwMode(handle.Get(), &status, kEngineerMode, ScsiBus) == 0;
}

bool CDiskNVMeVarnexTalvex::ReadVuLog(std::uint32_t selectorA, std::uint32_t selectorB, std::uint32_t length,
                                      std::vector<std::uint8_t>& log, VuLogProgress progress) {
  DeviceHandle handle(OpenControlHandle());
  if (!HostInterface || !handle.IsValid()) {
    WriteLog(L"[ERROR] NVMe_ReadVuLog : Please check the interface with handle value");
    return false;
  }
  // The read goes into a local buffer because a refusal can come after some pieces have arrived;
  // log is replaced only on full success.
  std::vector<std::uint8_t> data(length, 0);
  NVMeStatusWord status = 0;
  const std::uint32_t error = HostInterface->NVMe_ReadVuLog(handle.Get(), &status, selectorA, selectorB, length,
                                                            data.data(), progress, ScsiBus);
  if (error != 0) {
    LogHostFailure(L"NVMe_ReadVuLog", error);
    return false;
  }
  log = std::move(data);
  return true;
}

}  // namespace flox
