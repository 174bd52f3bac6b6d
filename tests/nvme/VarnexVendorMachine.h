#pragma once
// A simulated machine with two NVMe drives of the maker that speak the vendor commands: a
// Talvex controller behind the in-box driver (drive 1) and a Morvin controller behind RST
// (drive 2), scanned into disk objects.
#include <memory>

#include "discovery/DiskManager.h"
#include "nvme/DiskNVMeVarnex.h"
#include "platform/sim/SimNvmeVendor.h"
#include "support/SimulatedServices.h"

namespace flox::testing {

inline constexpr const char* kVarnexVendorMachine = R"({
  "drives": [
    {"number": 1, "scsi": {"port": 0, "bus": 1},
     "nvme": {"model": "Varnex QP301 512GB", "serial": "TALVEX1", "firmware": "3.0.1"}},
    {"number": 2, "scsi": {"port": 1, "bus": 4},
     "nvme": {"driver": "rst", "model": "Varnex QC401 256GB", "serial": "MORVIN1", "firmware": "4.0.1"}}
  ],
  "scsi_ports": [{"port": 1, "csmi": false}]
})";

class VarnexVendorMachine {
 public:
  VarnexVendorMachine() : services_(kVarnexVendorMachine) {
    manager_ = CDiskManager::GetInstance();
    manager_->SetKeepNvmeDisks(true);
    manager_->ScanDisks();
  }
  ~VarnexVendorMachine() { CDiskManager::DestroyInstance(); }
  VarnexVendorMachine(const VarnexVendorMachine&) = delete;
  VarnexVendorMachine& operator=(const VarnexVendorMachine&) = delete;

  // Gives drive number (1 or 2) these vendor commands; returns them for inspection.
  std::shared_ptr<platform::sim::SimNvmeVendor> Attach(int number, platform::sim::NvmeVendorSetup setup) {
    auto vendor = std::make_shared<platform::sim::SimNvmeVendor>(std::move(setup));
    services_.machine().FindDrive(number)->nvme->AttachVendor(vendor);
    return vendor;
  }

  // The disk objects of drive 1 (Talvex, in-box) and drive 2 (Morvin, RST).
  CDiskNVMeVarnexTalvex* Disk(int number) {
    for (int i = 0;; ++i) {
      CDisk* disk = manager_->GetNvmeDisk(i);
      if (disk == nullptr) return nullptr;
      if (disk->PhysicalDriveNo == number) return dynamic_cast<CDiskNVMeVarnexTalvex*>(disk);
    }
  }

 private:
  SimulatedServices services_;
  CDiskManager* manager_ = nullptr;
};

}  // namespace flox::testing
