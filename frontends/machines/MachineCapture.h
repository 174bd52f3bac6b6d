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
// not at all). False with the reason when the drives cannot be read or the file cannot be
// written.
bool CaptureMachine(const LaunchOptions& options, std::wstring& error);

}  // namespace flox::machines
