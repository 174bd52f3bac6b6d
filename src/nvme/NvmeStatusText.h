#pragma once
// Readable texts for the errors of the NVMe path, for log lines: the status an NVMe
// command completed with, and an operating-system error of a failed request.
#include <cstdint>
#include <string>
#include <string_view>

namespace flox {

// The 16-bit completion status the host interfaces hand back (upper half of dword 3 of
// the completion entry): bit 0 phase tag, bits 8:1 status code, bits 11:9 status code type.
using NVMeStatusWord = std::uint16_t;

// True when the status code type or the status code is not zero (the phase tag and the
// retry bits do not count).
bool NvmeStatusFailed(NVMeStatusWord status);
std::uint32_t NvmeStatusCodeType(NVMeStatusWord status);
std::uint32_t NvmeStatusCode(NVMeStatusWord status);

// The NVMe name of the status, or "UNKNOWN SCT=0x%X(%d), SC=0x%X(%d)".
std::wstring NvmeStatusToText(std::uint32_t statusCodeType, std::uint32_t statusCode);

// The system's message for the code without line breaks, then "(0x%X)" with the code.
std::wstring SystemErrorToText(std::uint32_t code);

// The text of a failed host-interface result: "SCT=0x%X, SC=0x%X, <name>" for a command the
// controller completed with a failing status (platform::win32::NvmeStatusError), the
// system's text otherwise.
std::wstring HostResultText(std::uint32_t result);

// Logs "[ERROR] <operation> failed - <HostResultText>".
void LogHostFailure(std::wstring_view operation, std::uint32_t result);

}  // namespace flox
