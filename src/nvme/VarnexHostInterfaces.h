#pragma once
// The host interfaces of the maker's NVMe controller families: the standard interfaces of
// the in-box and RST drivers plus the vendor-unique admin commands (platform/wire/
// VarnexNvme.h), each one command sent with the interface's own NVMe_PassThrough.
//
// Talvex and Morvin put the controller into its engineering firmware mode before each
// vendor command and, for most commands, switch its vendor mode on before and off after
// it (the bracket). The Talvex controllers have no vendor-mode command: their
// NVMe_SetVuMode only logs the refusal and answers 0, so their bracket asks nothing (a
// known absence is no error, and two refusal lines per command would bury real ones).
// When switching the vendor mode on fails at the controller, the command is not sent: a
// vendor command outside vendor mode would be refused or, worse, taken as something else.
//
// The family code is written once per family as a template over the driver's standard
// interface; the six classes below are its instances.
#include <cstdint>
#include <type_traits>

#include "nvme/FwModeAccess.h"
#include "nvme/HostDiskInterface.h"

namespace flox {

template <class Driver>
class VarnexTalvexCommands : public Driver {
 public:
  explicit VarnexTalvexCommands(NvmeFwModeAccess access) : access_(access) {}

  std::uint32_t NVMe_SetFeature(platform::Handle handle, NVMeStatusWord* status, std::uint8_t featureId,
                                std::uint8_t save, std::uint32_t value, const std::uint8_t* data, std::uint32_t* dword0,
                                std::int32_t port, std::int32_t vendorForm) override;
  // Fails with 1117 (I/O device error) when the command completed with a failed status.
  std::uint32_t NVMe_GetFwParameter(platform::Handle handle, NVMeStatusWord* status, std::uint32_t index,
                                    std::uint32_t* value, std::int32_t port) override;
  std::uint32_t NVMe_GetInternalFWVersion(platform::Handle handle, NVMeStatusWord* status, std::uint8_t* version,
                                          std::int32_t port) override;
  std::uint32_t NVMe_GetVuValue(platform::Handle handle, NVMeStatusWord* status, std::uint32_t* value,
                                std::int32_t port) override;
  // The Talvex controllers ignore the mode: the access values alone switch them.
  std::uint32_t NVMe_SetFwMode(platform::Handle handle, NVMeStatusWord* status, std::uint32_t mode,
                               std::int32_t port) override;
  // Core in bits 15:0 and block in bits 31:16 of dword 14; the count is the first dword.
  std::uint32_t NVMe_GetEraseCount(platform::Handle handle, NVMeStatusWord* status, std::uint32_t core,
                                   std::uint32_t block, std::uint8_t* buffer, std::uint32_t length,
                                   std::int32_t port) override;
  std::uint32_t NVMe_GetDefectMap(platform::Handle handle, NVMeStatusWord* status, std::uint32_t selector,
                                  std::uint32_t core, std::uint8_t* buffer, std::uint32_t length,
                                  std::int32_t port) override;
  // At most 4096 bytes go out, zero-filled to 4096.
  std::uint32_t NVMe_WriteVuData(platform::Handle handle, NVMeStatusWord* status, std::uint32_t subCode,
                                 const std::uint8_t* data, std::uint32_t length, std::int32_t port) override;
  std::uint32_t NVMe_GetVuParameter59(platform::Handle handle, NVMeStatusWord* status, std::uint32_t* value) override;
  // The read stops at the first piece that fails, with its system error or its failing
  // status (platform::win32::NvmeStatusError); the destination receives at most total bytes.
  std::uint32_t NVMe_ReadVuLog(platform::Handle handle, NVMeStatusWord* status, std::uint32_t selectorA,
                               std::uint32_t selectorB, std::uint32_t total, std::uint8_t* destination,
                               VuLogProgress progress, std::int32_t port) override;
  std::uint32_t NVMe_ReadVuBlock(platform::Handle handle, NVMeStatusWord* status, std::uint32_t index,
                                 std::uint32_t length, std::uint8_t* buffer, std::int32_t port) override;
  std::uint32_t NVMe_ReadVuBuffer(platform::Handle handle, NVMeStatusWord* status, std::uint8_t* buffer,
                                  std::uint32_t length, std::int32_t port) override;
  std::uint32_t NVMe_GetCoreAndDieInfo(platform::Handle handle, std::uint32_t* firstCore, std::uint32_t* lastCore,
                                       std::uint32_t* unused, std::uint32_t* lastDie, std::int32_t port) override;
  std::uint32_t NVMe_ChangeFWEngineerMode(platform::Handle handle, std::int32_t port) override;
  std::uint32_t NVMe_SetVuMode(platform::Handle handle, std::int32_t port, bool on, std::uint32_t* value) override;

 protected:
  static constexpr bool kRst = std::is_base_of_v<CHostNVMeDiskInterfaceWinIRST, Driver>;

  // Whether the controller has a vendor mode for the bracket to switch.
  virtual bool HasVendorMode() const { return false; }

  // One vendor command: the engineering mode first when asked, then the command inside
  // the vendor-mode bracket when asked.
  std::uint32_t SendVendor(platform::Handle handle, std::int32_t port, NvmeDirection direction,
                           const NvmeCommandDwords& command, std::uint8_t* data, std::uint32_t length,
                           NVMeStatusWord* status, bool engineerMode, bool bracket, std::uint32_t* dword0 = nullptr);
  // A 4096-byte F2h read whose answer is its first dword (or, for parameters, any dword).
  std::uint32_t ReadDword(platform::Handle handle, std::int32_t port, std::uint32_t what, std::uint32_t position,
                          NVMeStatusWord* status, std::uint32_t* value, bool engineerMode);

  NvmeFwModeAccess access_;
};

template <class Talvex>
class VarnexMorvinCommands : public Talvex {
 public:
  using Talvex::Talvex;

  std::uint32_t NVMe_SetFeature(platform::Handle handle, NVMeStatusWord* status, std::uint8_t featureId,
                                std::uint8_t save, std::uint32_t value, const std::uint8_t* data, std::uint32_t* dword0,
                                std::int32_t port, std::int32_t vendorForm) override;
  std::uint32_t NVMe_GetVuValue(platform::Handle handle, NVMeStatusWord* status, std::uint32_t* value,
                                std::int32_t port) override;
  std::uint32_t NVMe_SetFwMode(platform::Handle handle, NVMeStatusWord* status, std::uint32_t mode,
                               std::int32_t port) override;
  std::uint32_t NVMe_ChangeFWEngineerMode(platform::Handle handle, std::int32_t port) override;
  // Fails with 1117 when the controller refused the switch.
  std::uint32_t NVMe_SetVuMode(platform::Handle handle, std::int32_t port, bool on, std::uint32_t* value) override;
  // In-box: on when the reported value is not 0; RST: on whenever the read succeeded.
  std::uint32_t NVMe_GetVuModeState(platform::Handle handle, std::int32_t port, std::uint32_t* value,
                                    bool* on) override;

 protected:
  bool HasVendorMode() const override { return true; }
};

template <class Driver>
class VarnexQuillonCommands : public Driver {
 public:
  std::uint32_t NVMe_SetFeature(platform::Handle handle, NVMeStatusWord* status, std::uint8_t featureId,
                                std::uint8_t save, std::uint32_t value, const std::uint8_t* data, std::uint32_t* dword0,
                                std::int32_t port, std::int32_t vendorForm) override;
  std::uint32_t NVMe_GetInternalFWVersion(platform::Handle handle, NVMeStatusWord* status, std::uint8_t* version,
                                          std::int32_t port) override;
  // The sub-code, then at most 4092 of the caller's bytes, zero-filled to 4096.
  std::uint32_t NVMe_WriteVuData(platform::Handle handle, NVMeStatusWord* status, std::uint32_t subCode,
                                 const std::uint8_t* data, std::uint32_t length, std::int32_t port) override;
};

class CNVMeVarnexTalvexWinInBox : public VarnexTalvexCommands<CHostNVMeDiskInterfaceWinInbox> {
 public:
  explicit CNVMeVarnexTalvexWinInBox(NvmeFwModeAccess access = LoadNvmeFwModeAccess()) : VarnexTalvexCommands(access) {}
};
class CNVMeVarnexTalvexWinIRST : public VarnexTalvexCommands<CHostNVMeDiskInterfaceWinIRST> {
 public:
  explicit CNVMeVarnexTalvexWinIRST(NvmeFwModeAccess access = LoadNvmeFwModeAccess()) : VarnexTalvexCommands(access) {}
};
class CNVMeVarnexMorvinInBox : public VarnexMorvinCommands<CNVMeVarnexTalvexWinInBox> {
 public:
  using VarnexMorvinCommands::VarnexMorvinCommands;
};
class CNVMeVarnexMorvinIRST : public VarnexMorvinCommands<CNVMeVarnexTalvexWinIRST> {
 public:
  using VarnexMorvinCommands::VarnexMorvinCommands;
};
class CNVMeVarnexQuillonWinInBox : public VarnexQuillonCommands<CHostNVMeDiskInterfaceWinInbox> {};
class CNVMeVarnexQuillonWinIRST : public VarnexQuillonCommands<CHostNVMeDiskInterfaceWinIRST> {};

}  // namespace flox
