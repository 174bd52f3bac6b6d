// The Talvex vendor-unique commands, for both drivers (inherited by the Morvin family).
#include <algorithm>
#include <cstring>
#include <vector>

#include "log/LogFile.h"
#include "nvme/VarnexHostInterfaces.h"
#include "platform/wire/LittleEndian.h"
#include "platform/wire/VarnexNvme.h"

namespace flox {
namespace {

namespace wire = platform::wire;

// 1024 dwords: the transfer length of a one-page command, and in ReadDword also the bound for a
// position within the page.
constexpr std::uint32_t kDwordsPerPage = kNvmeDataBytes / 4;
// Handed to NVMe_SetFwMode as the mode, but the Talvex form of that method does not use the
// argument; its command is formed from access_.
constexpr std::uint32_t kTalvexEngineerMode = 0;

// Builds the common shape of the vendor commands: the sub-code in dword 12, its arguments in
// dwords 13 and 14, and for reads the transfer length in dwords in dword 10. All other dwords stay
// 0.
NvmeCommandDwords VendorCommand(std::uint8_t opcode, std::uint32_t dword10, std::uint32_t dword12,
                                std::uint32_t dword13 = 0, std::uint32_t dword14 = 0) {
  NvmeCommandDwords command {};
  command[0] = opcode;
  command[10] = dword10;
  command[12] = dword12;
  command[13] = dword13;
  command[14] = dword14;
  return command;
}

// A failed parameter read: a refusal of the controller in its own words, a failed request
// with the line given.
void LogParameterFailure(const wchar_t* systemErrorLine, std::uint32_t error) {
  // One 32-bit error value carries both kinds of failure: NvmeStatusError turns a completion
  // status into such a value, and this test tells it from a system error.
  if (platform::win32::IsNvmeStatusError(error)) {
    LogHostFailure(L"NVMe_GetFwParameter", error);
  } else {
    WriteLog(systemErrorLine, error);
  }
}

}  // namespace

// The path nearly every Talvex command takes: engineer mode if asked for, vendor mode on, the
// command, vendor mode off. The return value is that of the request; a refusal by the controller
// has to be read from status, as ReadDword does.
template <class Driver>
std::uint32_t VarnexTalvexCommands<Driver>::SendVendor(platform::Handle handle, std::int32_t port,
                                                       NvmeDirection direction, const NvmeCommandDwords& command,
                                                       std::uint8_t* data, std::uint32_t length, NVMeStatusWord* status,
                                                       bool engineerMode, bool bracket, std::uint32_t* dword0) {
  // The result is dropped on purpose of the flow: a failed switch is logged by
  // NVMe_ChangeFWEngineerMode and the command is still sent. That method comes back here through
  // NVMe_SetFwMode, which passes false for engineerMode; with true the calls would never end.
  if (engineerMode) this->NVMe_ChangeFWEngineerMode(handle, port);
  // A request for the bracket counts only where HasVendorMode() says there is such a mode;
  // elsewhere the command goes out without it.
  bracket = bracket && HasVendorMode();
  if (bracket) {
    // If vendor mode cannot be entered, the command is not sent and status and data stay as they
    // were.
    if (const std::uint32_t error = this->NVMe_SetVuMode(handle, port, true, nullptr); error != 0) return error;
  }
  // The result is kept rather than returned at once, so that vendor mode is left after a failed
  // command too. An error from leaving it does not replace the result.
  const std::uint32_t result = this->NVMe_PassThrough(handle, port, direction, command, data, length, status, dword0);
  if (bracket) this->NVMe_SetVuMode(handle, port, false, nullptr);
  return result;
}

// Reads a whole 4096-byte page of the kind named by what and picks one little-endian dword from
// it. position counts dwords, not bytes: position 3 gives bytes 12 to 15.
template <class Driver>
std::uint32_t VarnexTalvexCommands<Driver>::ReadDword(platform::Handle handle, std::int32_t port, std::uint32_t what,
                                                      std::uint32_t position, NVMeStatusWord* status,
                                                      std::uint32_t* value, bool engineerMode) {
  // The last valid position is 1023, bytes 4092 to 4095. A larger one is turned down before any
  // command or mode switch is sent, with status left alone.
  if (position >= kDwordsPerPage) return platform::win32::kInvalidParameter;
  std::vector<std::uint8_t> data(kNvmeDataBytes, 0);
  NVMeStatusWord completion = 0;
  const std::uint32_t error =
      SendVendor(handle, port, NvmeDirection::FromDevice, VendorCommand(wire::kVuOpcodeRead, kDwordsPerPage, what),
                 data.data(), kNvmeDataBytes, &completion, engineerMode, true);
  // Handed over before the error checks, so the caller sees the completion of a refused command as
  // well.
  if (status != nullptr) *status = completion;
  if (error != 0) return error;
  // A value read from a refused command would be whatever the buffer held.
  if (NvmeStatusFailed(completion)) return platform::win32::NvmeStatusError(completion);
  if (value != nullptr) *value = wire::ReadLe32(data.data() + 4 * position);
  return 0;
}

// Chooses among three commands: the vendor form without data, the vendor form with a data page
// (RST with vendorForm 1 and data given), and the standard Set Features (RST with any other
// vendorForm). The feature and save values are packed differently: feature 6 with save 1 is
// 0x00010006 in dword 14 of the vendor form, but 0x80000006 in dword 10 of the standard one.
template <class Driver>
std::uint32_t VarnexTalvexCommands<Driver>::NVMe_SetFeature(platform::Handle handle, NVMeStatusWord* status,
                                                            std::uint8_t featureId, std::uint8_t save,
                                                            std::uint32_t value, const std::uint8_t* data,
                                                            std::uint32_t* dword0, std::int32_t port,
                                                            std::int32_t vendorForm) {
  std::vector<std::uint8_t> page(kNvmeDataBytes, 0);
  // data has no length of its own and must provide 4096 bytes.
  if (data != nullptr) std::memcpy(page.data(), data, kNvmeDataBytes);
  NvmeCommandDwords command {};
  NvmeDirection direction = NvmeDirection::None;
  if (!kRst || vendorForm == 1) {
    // The in-box driver lets only the vendor form through, and without data.
    const bool withData = kRst && data != nullptr;
    command = VendorCommand(withData ? wire::kVuOpcodeWrite : wire::kVuOpcodeNoData, 0, wire::kVuSetFeature, value,
                            static_cast<std::uint32_t>(save) << 16 | featureId);
    direction = withData ? NvmeDirection::ToDevice : NvmeDirection::None;
  } else {
    command[0] = wire::kNvmeOpSetFeatures;
    command[10] = static_cast<std::uint32_t>(save) << 31 | featureId;
    command[11] = value;
    direction = data != nullptr ? NvmeDirection::ToDevice : NvmeDirection::None;
  }
  // The vendor-mode bracket depends on vendorForm being nonzero, not on the form chosen above: on
  // RST a value of 2 sends the standard command inside the bracket, and on the in-box driver 0
  // sends the vendor form without it.
  return SendVendor(handle, port, direction, command, page.data(), kNvmeDataBytes, status, true, vendorForm != 0,
                    dword0);
}

// index is the dword position within the parameter page, so it must be below 1024. A refused read
// comes back as an error, not as a value.
template <class Driver>
std::uint32_t VarnexTalvexCommands<Driver>::NVMe_GetFwParameter(platform::Handle handle, NVMeStatusWord* status,
                                                                std::uint32_t index, std::uint32_t* value,
                                                                std::int32_t port) {
  const std::uint32_t error = ReadDword(handle, port, wire::kVuReadFwParameters, index, status, value, true);
  // Logs failed requests on RST alone. Refusals by the controller are left to the caller, which
  // can log them in their own words as LogParameterFailure does.
  if (kRst && error != 0 && !platform::win32::IsNvmeStatusError(error)) {
    WriteLog(L"[ERROR][Talvex_IRST] NVMe_GetFwParameter error(%d)", error);
  }
  return error;
}

// version needs room for eight bytes and is written only after both the request and the completion
// have proved good; on any error it keeps its old content.
template <class Driver>
std::uint32_t VarnexTalvexCommands<Driver>::NVMe_GetInternalFWVersion(platform::Handle handle, NVMeStatusWord* status,
                                                                      std::uint8_t* version, std::int32_t port) {
  std::vector<std::uint8_t> data(kNvmeDataBytes, 0);
  NVMeStatusWord completion = 0;
  const std::uint32_t error =
      SendVendor(handle, port, NvmeDirection::FromDevice,
                 VendorCommand(wire::kVuOpcodeRead, kDwordsPerPage, wire::kVuReadInternalVersion), data.data(),
                 kNvmeDataBytes, &completion, true, true);
  if (status != nullptr) *status = completion;
  if (error != 0) return error;
  if (NvmeStatusFailed(completion)) return platform::win32::NvmeStatusError(completion);
  std::memcpy(version, data.data(), 8);
  return 0;
}

// The value is the first dword of a page of its own, so the bounds and completion checks of
// ReadDword apply.
template <class Driver>
std::uint32_t VarnexTalvexCommands<Driver>::NVMe_GetVuValue(platform::Handle handle, NVMeStatusWord* status,
                                                            std::uint32_t* value, std::int32_t port) {
  return ReadDword(handle, port, wire::kVuReadValueTalvex, 0, status, value, true);
}

// The mode argument is ignored: the command takes its two arguments from access_.
template <class Driver>
std::uint32_t VarnexTalvexCommands<Driver>::NVMe_SetFwMode(platform::Handle handle, NVMeStatusWord* status,
                                                           std::uint32_t, std::int32_t port) {
  // engineerMode has to be false, since SendVendor switches engineer mode by way of this very
  // method. The vendor-mode bracket is still asked for.
  return SendVendor(handle, port, NvmeDirection::None,
                    VendorCommand(wire::kVuOpcodeNoData, 0, wire::kVuSetFwModeTalvex, access_.Dword13, access_.Dword14),
                    nullptr, 0, status, false, true);
}

// Both numbers share dword 14, the core in the low and the block in the high 16 bits: core 2 and
// block 5 give 0x00050002. The masks keep a large core from spilling into the block, so numbers
// above 65535 lose their upper bits.
template <class Driver>
std::uint32_t VarnexTalvexCommands<Driver>::NVMe_GetEraseCount(platform::Handle handle, NVMeStatusWord* status,
                                                               std::uint32_t core, std::uint32_t block,
                                                               std::uint8_t* buffer, std::uint32_t length,
                                                               std::int32_t port) {
  const NvmeCommandDwords command = VendorCommand(wire::kVuOpcodeRead, length / 4, wire::kVuReadEraseCount, 0,
                                                  (core & 0xFFFF) | (block & 0xFFFF) << 16);
  // The answer goes straight into the caller's buffer, which must hold length bytes. Dword 10
  // counts whole dwords, so length should be a multiple of 4.
  return SendVendor(handle, port, NvmeDirection::FromDevice, command, buffer, length, status, true, true);
}

// Unlike the erase count, the two arguments have a dword each, selector in 13 and core in 14, and
// are passed unmasked.
template <class Driver>
std::uint32_t VarnexTalvexCommands<Driver>::NVMe_GetDefectMap(platform::Handle handle, NVMeStatusWord* status,
                                                              std::uint32_t selector, std::uint32_t core,
                                                              std::uint8_t* buffer, std::uint32_t length,
                                                              std::int32_t port) {
  const NvmeCommandDwords command =
      VendorCommand(wire::kVuOpcodeRead, length / 4, wire::kVuReadDefectMap, selector, core);
  return SendVendor(handle, port, NvmeDirection::FromDevice, command, buffer, length, status, true, true);
}

// The sub-code travels in dword 12, so the payload starts at byte 0 and may fill the whole page.
// Anything past 4096 bytes is cut off; a shorter payload is padded with zeros, and the transfer is
// one page either way.
template <class Driver>
std::uint32_t VarnexTalvexCommands<Driver>::NVMe_WriteVuData(platform::Handle handle, NVMeStatusWord* status,
                                                             std::uint32_t subCode, const std::uint8_t* data,
                                                             std::uint32_t length, std::int32_t port) {
  std::vector<std::uint8_t> page(kNvmeDataBytes, 0);
  if (data != nullptr) std::memcpy(page.data(), data, std::min(length, kNvmeDataBytes));
  return SendVendor(handle, port, NvmeDirection::ToDevice, VendorCommand(wire::kVuOpcodeWrite, kDwordsPerPage, subCode),
                    page.data(), kNvmeDataBytes, status, true, true);
}

// Served for the in-box driver only; with RST it returns before anything is sent, leaving status
// and value untouched.
template <class Driver>
std::uint32_t VarnexTalvexCommands<Driver>::NVMe_GetVuParameter59(platform::Handle handle, NVMeStatusWord* status,
                                                                  std::uint32_t* value) {
  if constexpr (kRst) return platform::win32::kNotSupported;
  return this->NVMe_GetFwParameter(handle, status, wire::kFwParameter59, value, -1);
}

// Reads a log of total bytes in 4096-byte pieces. It switches the modes itself, once around the
// whole loop, instead of calling SendVendor, which would leave and enter vendor mode between the
// pieces. destination must hold total bytes.
template <class Driver>
std::uint32_t VarnexTalvexCommands<Driver>::NVMe_ReadVuLog(platform::Handle handle, NVMeStatusWord* status,
                                                           std::uint32_t selectorA, std::uint32_t selectorB,
                                                           std::uint32_t total, std::uint8_t* destination,
                                                           VuLogProgress progress, std::int32_t port) {
  this->NVMe_ChangeFWEngineerMode(handle, port);
  if (const std::uint32_t error = this->NVMe_SetVuMode(handle, port, true, nullptr); error != 0) return error;
  // The same command is sent for each piece and carries no offset, so the pieces are stored in the
  // order in which the controller hands them out.
  const NvmeCommandDwords command =
      VendorCommand(wire::kVuOpcodeRead, kDwordsPerPage, wire::kVuReadLog, selectorA, selectorB);
  std::vector<std::uint8_t> piece(kNvmeDataBytes);
  std::uint32_t result = 0;
  std::uint32_t done = 0;
  // Rounds up without adding to total first, which could overflow near the 32-bit limit. 10000
  // bytes make 2 full pieces and a rest, so 3; a total of 0 makes none, and the method just enters
  // and leaves the mode.
  const std::uint32_t pieces = total / kNvmeDataBytes + (total % kNvmeDataBytes != 0 ? 1 : 0);
  for (std::uint32_t index = 0; index < pieces; ++index) {
    // Clears what the previous piece left, so old log bytes cannot pass for new ones.
    std::fill(piece.begin(), piece.end(), 0);
    NVMeStatusWord completion = 0;
    const std::uint32_t error = this->NVMe_PassThrough(handle, port, NvmeDirection::FromDevice, command, piece.data(),
                                                       kNvmeDataBytes, &completion, nullptr);
    // status ends up with the completion of the last piece whose request went through, which after
    // a refusal is the refused one.
    if (status != nullptr && error == 0) *status = completion;
    // Every piece is judged: a refused piece holds no log, and the pieces after a missing
    // one would land at the wrong place in the destination.
    if (error == 0 && NvmeStatusFailed(completion)) result = platform::win32::NvmeStatusError(completion);
    if (error != 0) result = error;
    // Leaves the loop instead of returning, because vendor mode still has to be switched off
    // below. What was copied before the failure stays in destination.
    if (result != 0) break;
    // A full page is requested even for the last piece, but only what total still allows is
    // copied: with 10000 bytes the pieces give 4096, 4096 and 1808.
    const std::uint32_t bytes = std::min(kNvmeDataBytes, total - done);
    std::memcpy(destination + done, piece.data(), bytes);
    done += bytes;
    // Reports the running sum, not the size of the piece: 4096, 8192, then 10000. It is called
    // while the modes are still switched on.
    if (progress.function != nullptr) progress.function(progress.context, done);
  }
  this->NVMe_SetVuMode(handle, port, false, nullptr);
  return result;
}

// index goes into dword 13 and length, in dwords, into dword 10. The RST variant answers that it
// is not supported without sending anything.
template <class Driver>
std::uint32_t VarnexTalvexCommands<Driver>::NVMe_ReadVuBlock(platform::Handle handle, NVMeStatusWord* status,
                                                             std::uint32_t index, std::uint32_t length,
                                                             std::uint8_t* buffer, std::int32_t port) {
  if constexpr (kRst) return platform::win32::kNotSupported;
  return SendVendor(handle, port, NvmeDirection::FromDevice,
                    VendorCommand(wire::kVuOpcodeRead, length / 4, wire::kVuReadBlock, index), buffer, length, status,
                    true, true);
}

template <class Driver>
std::uint32_t VarnexTalvexCommands<Driver>::NVMe_ReadVuBuffer(platform::Handle handle, NVMeStatusWord* status,
                                                              std::uint8_t* buffer, std::uint32_t length,
                                                              std::int32_t port) {
  // The in-box driver reads it as it stands, outside the modes.
  const std::uint32_t dwords = kRst ? length / 4 : kDwordsPerPage;
  // kRst stands for both mode flags, so RST reads inside engineer and vendor mode. There the
  // transfer length follows the buffer, 512 bytes giving 128 dwords, while the in-box command
  // names 1024 dwords.
  return SendVendor(handle, port, NvmeDirection::FromDevice,
                    VendorCommand(wire::kVuOpcodeRead, dwords, wire::kVuReadBuffer), buffer, length, status, kRst,
                    kRst);
}

// Turns the counts the firmware reports into last indexes: 4 cores and 8 dies give last core 3
// and, with 2 dies per core, last die 1. The two unnamed pointers are not written.
template <class Driver>
std::uint32_t VarnexTalvexCommands<Driver>::NVMe_GetCoreAndDieInfo(platform::Handle handle, std::uint32_t*,
                                                                   std::uint32_t* lastCore, std::uint32_t*,
                                                                   std::uint32_t* lastDie, std::int32_t port) {
  NVMeStatusWord status = 0;
  std::uint32_t cores = 0;
  const std::uint32_t coreError = this->NVMe_GetFwParameter(handle, &status, wire::kFwParameterCores, &cores, port);
  // A failed core read does not end the method: the dies are still read, and *lastCore keeps the
  // caller's value, which the division below then uses. The caller must therefore set it
  // beforehand.
  if (coreError != 0) {
    LogParameterFailure(kRst ? L"[ERROR]NVMe_GetCoreAndDieInfo : NVMe_GetFwParameter irst Core return Error(%d)"
                             : L"[ERROR]NVMe_GetCoreAndDieInfo : NVMe_GetFwParameter core return Error(%d)",
                        coreError);
  } else {
    *lastCore = cores == 0 ? 0 : cores - 1;
  }
  std::uint32_t dies = 0;
  const std::uint32_t dieError = this->NVMe_GetFwParameter(handle, &status, wire::kFwParameterDies, &dies, port);
  if (dieError != 0) {
    LogParameterFailure(kRst ? L"[ERROR]NVMe_GetCoreAndDieInfo : NVMe_GetFwParameter irst Die return Error(%d)"
                             : L"[ERROR]NVMe_GetCoreAndDieInfo : NVMe_GetFwParameter die return Error(%d)",
                        dieError);
  } else {
    // Fewer dies than cores would give a last die of -1: every core has at least die 0.
    const std::uint32_t perCore = dies / (*lastCore + 1);
    *lastDie = perCore == 0 ? 0 : perCore - 1;
  }
  // When both reads fail, the core error is the one returned; the die error is then found in the
  // log alone.
  return coreError != 0 ? coreError : dieError;
}

// Sends the mode command through NVMe_SetFwMode and logs a failure. The error is returned as well,
// but SendVendor and NVMe_ReadVuLog go on without looking at it.
template <class Driver>
std::uint32_t VarnexTalvexCommands<Driver>::NVMe_ChangeFWEngineerMode(platform::Handle handle, std::int32_t port) {
  NVMeStatusWord status = 0;
  const std::uint32_t error = this->NVMe_SetFwMode(handle, &status, kTalvexEngineerMode, port);
  if (error != 0) {
    WriteLog(kRst ? L"[ERROR][Talvex]NVMe_ChangeFWEngineerMode : NVMe_SetFwMode return Error(%d)"
                  : L"[ERROR][INBOX]NVMe_ChangeFWEngineerMode : NVMe_SetFwMode return Error(%d)",
             error);
  }
  return error;
}

// Logs and returns 0, so a caller that checks the result, such as NVMe_ReadVuLog, carries on with
// its commands.
template <class Driver>
std::uint32_t VarnexTalvexCommands<Driver>::NVMe_SetVuMode(platform::Handle, std::int32_t, bool, std::uint32_t*) {
  // The Talvex controllers have no vendor-mode command.
  if constexpr (kRst) {
    WriteLog(L"[ERROR][Talvex][%S-%d] Not Supported Feature", std::string("CNVMeVarnexTalvexWinIRST::NVMe_SetVuMode"),
             210);
  } else {
    WriteLog(L"[ERROR][%S-%d][INBOX] Not supported", std::string("CNVMeVarnexTalvexWinInBox::NVMe_SetVuMode"), 170);
  }
  return 0;
}

// Instantiates the members for both drivers, as their bodies are visible in this source file
// alone.
template class VarnexTalvexCommands<CHostNVMeDiskInterfaceWinInbox>;
template class VarnexTalvexCommands<CHostNVMeDiskInterfaceWinIRST>;

}  // namespace flox
