#pragma once
// --capture-machine: the drives of this computer recorded as a machine file that
// --simulate replays, so that a user can hand a reproducible case to support and tests
// get recordings of real drives. Every drive the scan would see is read with IDENTIFY
// DEVICE, SMART READ DATA, SMART READ THRESHOLDS and READ LOG EXT of log 0x9A, and with
// nothing else: the capture never writes to a drive.
#include <string>

#include "app/LaunchOptions.h"
#include "platform/linux/LinuxMachine.h"

namespace flox::machines {

// The machine file of these drives (see platform/sim/CapturedMachine.h).
std::string CaptureMachineText(platform::linux_::LinuxMachine& machine, bool anonymize);

// Captures the drives of this computer into options.CaptureMachineFile (written whole or
// not at all). It holds the drives' lock as every program that sends commands does: while
// another copy works on them (perhaps between two DOWNLOAD MICROCODE segments) not a
// single command is sent. False with the reason when the drives are locked or cannot be
// read, or the file cannot be written; warning says what the user must know of a capture
// that went on anyway (no lock could be taken), and is logged.
bool CaptureMachine(const LaunchOptions& options, std::wstring& error, std::wstring& warning);
bool CaptureMachine(platform::linux_::LinuxMachine& machine, const LaunchOptions& options, std::wstring& error,
                    std::wstring& warning);

}  // namespace flox::machines
