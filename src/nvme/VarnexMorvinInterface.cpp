// The Morvin family's own vendor-unique commands, for both drivers: a real vendor-mode
// switch, the firmware mode with its mode argument, and Set Features in the form the
// vendor mode asks for.
#include <cstring>
#include <vector>

#include "log/LogFile.h"
#include "nvme/VarnexHostInterfaces.h"
#include "platform/wire/LittleEndian.h"
#include "platform/wire/VarnexNvme.h"

namespace flox {
namespace {

namespace wire = platform::wire;

// Replaces the Talvex commands that differ on controllers with a vendor mode. Most build their
// dwords and leave the sending to the inherited SendVendor or ReadDword; NVMe_SetVuMode goes
// straight to NVMe_PassThrough, since it is itself the switch the bracket relies on.
// NVMe_SetFeature first asks NVMe_GetVuModeState, which enters the engineering mode, turns the
// vendor mode on and reads a state, and then shapes its command by the answer. Differences between
// the two drivers are decided by kRst.
constexpr std::uint32_t kDwordsPerPage = kNvmeDataBytes / 4;
// The mode that NVMe_ChangeFWEngineerMode passes to NVMe_SetFwMode, which sends it in dword 13.
constexpr std::uint32_t kMorvinEngineerMode = 1;

}  // namespace

// data may be null; otherwise kNvmeDataBytes must be readable from it, because a full page is
// copied whatever the feature needs.
template <class Talvex>
std::uint32_t VarnexMorvinCommands<Talvex>::NVMe_SetFeature(platform::Handle handle, NVMeStatusWord* status,
                                                            std::uint8_t featureId, std::uint8_t save,
                                                            std::uint32_t value, const std::uint8_t* data,
                                                            std::uint32_t* dword0, std::int32_t port,
                                                            std::int32_t vendorForm) {
  this->NVMe_ChangeFWEngineerMode(handle, port);
  bool vendorModeOn = false;
  // Only the flag is wanted, so no value pointer is passed. This query switches the vendor mode
  // itself and therefore has to finish before the command is sent.
  this->NVMe_GetVuModeState(handle, port, nullptr, &vendorModeOn);
  std::vector<std::uint8_t> page(kNvmeDataBytes, 0);
  if (data != nullptr) std::memcpy(page.data(), data, kNvmeDataBytes);
  const std::uint32_t length = data != nullptr ? kNvmeDataBytes : 0;
  const NvmeDirection direction = vendorModeOn ? NvmeDirection::ToDevice : NvmeDirection::None;
  NvmeCommandDwords command {};
  // The in-box driver takes the vendor form whatever vendorForm says; behind RST only the value 1
  // selects it, and others send the standard Set Features command.
  if (!this->kRst || vendorForm == 1) {
    command[0] = vendorModeOn ? wire::kVuOpcodeWrite : wire::kVuOpcodeNoData;
    // The transfer length is given in dwords, 0 when there is no data.
    command[10] = length / 4;
    command[12] = wire::kVuSetFeature;
    command[13] = value;
    // The whole save byte lands in bits 23:16: save 1 with feature 2 gives 0x10002.
    command[14] = static_cast<std::uint32_t>(save) << 16 | featureId;
  } else {
    command[0] = wire::kNvmeOpSetFeatures;
    // Here save is the single top bit: save 1 with feature 2 gives 0x80000002. The cast comes
    // first because an 8-bit value would be promoted to a signed int, which has no room for bit 31
    // as a value.
    command[10] = static_cast<std::uint32_t>(save) << 31 | featureId;
    command[11] = value;
  }
  // The engineering mode was already requested at the top, so SendVendor is not asked for it
  // again; a nonzero vendorForm asks for the vendor-mode bracket.
  return this->SendVendor(handle, port, direction, command, page.data(), length, status, false, vendorForm != 0,
                          dword0);
}

template <class Talvex>
std::uint32_t VarnexMorvinCommands<Talvex>::NVMe_GetVuValue(platform::Handle handle, NVMeStatusWord* status,
                                                            std::uint32_t* value, std::int32_t port) {
  // Behind RST the value is read in whatever firmware mode the controller is in.
  return this->ReadDword(handle, port, wire::kVuReadValueMorvin, 0, status, value, !this->kRst);
}

// Unlike on Talvex the mode counts: it travels in dword 13, next to the access value in dword 14.
template <class Talvex>
std::uint32_t VarnexMorvinCommands<Talvex>::NVMe_SetFwMode(platform::Handle handle, NVMeStatusWord* status,
                                                           std::uint32_t mode, std::int32_t port) {
  NvmeCommandDwords command {};
  command[0] = wire::kVuOpcodeNoData;
  command[12] = wire::kVuSetFwModeMorvin;
  command[13] = mode;
  command[14] = this->access_.Dword14;
  // The engineering mode is not requested first, because this command is what sets it:
  // NVMe_ChangeFWEngineerMode comes through here.
  const std::uint32_t error =
      this->SendVendor(handle, port, NvmeDirection::None, command, nullptr, 0, status, false, true);
  // Behind RST a failed change to the engineering mode leaves two log lines, this one and the
  // caller's.
  if (this->kRst && error != 0) {
    WriteLog(L"[ERROR][Morvin][IRST_NVMe_SetFwMode]NVMe_SetFwMode : handle(%d),dwFWMode(%d),nScsiBus(%d)",
             static_cast<std::int64_t>(handle), mode, port);
  }
  return error;
}

template <class Talvex>
std::uint32_t VarnexMorvinCommands<Talvex>::NVMe_ChangeFWEngineerMode(platform::Handle handle, std::int32_t port) {
  NVMeStatusWord status = 0;
  const std::uint32_t error = this->NVMe_SetFwMode(handle, &status, kMorvinEngineerMode, port);
  if (error != 0) {
    WriteLog(this->kRst ? L"[ERROR][Morvin][IRST]NVMe_ChangeFWEngineerMode : NVMe_SetFwMode return Error(%d)"
                        : L"[ERROR][INBOX]NVMe_ChangeFWEngineerMode : NVMe_SetFwMode return Error(%d)",
             error);
  }
  return error;
}

// The switch is sent as a read of one page, whose first dword goes to value. value may be null and
// stays untouched on failure.
template <class Talvex>
std::uint32_t VarnexMorvinCommands<Talvex>::NVMe_SetVuMode(platform::Handle handle, std::int32_t port, bool on,
                                                           std::uint32_t* value) {
  NvmeCommandDwords command {};
  command[0] = wire::kVuOpcodeRead;
  command[10] = kDwordsPerPage;
  command[12] = wire::kVuSetVendorMode;
  command[13] = on ? 1 : 0;
  std::vector<std::uint8_t> data(kNvmeDataBytes, 0);
  NVMeStatusWord status = 0;
  const std::uint32_t error = this->NVMe_PassThrough(handle, port, NvmeDirection::FromDevice, command, data.data(),
                                                     kNvmeDataBytes, &status, nullptr);
  if (error != 0) return error;
  // Folds the controller's refusal into the returned number, so callers have one result to test
  // for both kinds of failure.
  if (NvmeStatusFailed(status)) return platform::win32::NvmeStatusError(status);
  if (value != nullptr) *value = wire::ReadLe32(data.data());
  return 0;
}

// The order matters: engineering mode, vendor mode on, read the state, and for the in-box driver
// vendor mode off again, after the read.
template <class Talvex>
std::uint32_t VarnexMorvinCommands<Talvex>::NVMe_GetVuModeState(platform::Handle handle, std::int32_t port,
                                                                std::uint32_t* value, bool* on) {
  this->NVMe_ChangeFWEngineerMode(handle, port);
  this->NVMe_SetVuMode(handle, port, true, nullptr);
  std::vector<std::uint8_t> data(kNvmeDataBytes, 0);
  NVMeStatusWord status = 0;
  std::uint32_t error = this->NVMe_ReadVuBuffer(handle, &status, data.data(), kNvmeDataBytes, port);
  // From here on error covers a failing status too, so the state and the flag below depend on it
  // alone.
  if (error == 0 && NvmeStatusFailed(status)) error = platform::win32::NvmeStatusError(status);
  // A refused read leaves no state to report.
  const std::uint32_t state = error == 0 ? wire::ReadLe32(data.data()) : 0;
  // The in-box class leaves the vendor mode as it found it; behind RST it stays on.
  if (!this->kRst) this->NVMe_SetVuMode(handle, port, false, nullptr);
  // Both outputs are optional. They are also written after a failed read, as 0 and false, so the
  // caller never keeps an old state.
  if (value != nullptr) *value = state;
  if (on != nullptr) *on = error == 0 && (this->kRst || state != 0);
  return error;
}

// The member bodies are in this source file and the header only declares them, so both drivers'
// versions must be instantiated here for other sources to link. A further base class would need
// its own line.
template class VarnexMorvinCommands<CNVMeVarnexTalvexWinInBox>;
template class VarnexMorvinCommands<CNVMeVarnexTalvexWinIRST>;

}  // namespace flox
