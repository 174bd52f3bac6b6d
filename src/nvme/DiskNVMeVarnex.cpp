#include "nvme/DiskNVMeVarnex.h"

#include "ata/DeviceOpen.h"

namespace flox {
namespace {

constexpr std::uint32_t kEngineerMode = 1;

}  // namespace

std::unique_ptr<CHostDiskInterface> CDiskNVMeVarnexTalvex::MakeInterface(bool inBox) const {
  if (inBox) return std::make_unique<CNVMeVarnexTalvexWinInBox>();
  return std::make_unique<CNVMeVarnexTalvexWinIRST>();
}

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

}  // namespace flox
