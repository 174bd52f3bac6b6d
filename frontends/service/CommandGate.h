#pragma once
// Whether a command may run on the drive it names, decided by the drive catalog before
// anything is sent: each command belongs to a family, and a drive's catalog entry says
// which families apply to it. set-model to a name the catalog does not know would turn a
// maker drive into an unknown one, so it needs --allow-unknown-model; and restore and
// set-model still reach such a drive by its serial number (run.makerStandIn), so that the
// change can be undone.
#include <cstdint>
#include <optional>
#include <string_view>

#include "service/ServiceCommand.h"

namespace flox::service {

// The service_family bit of a command; nothing for a name no family claims.
std::optional<std::uint32_t> FamilyOfCommand(std::wstring_view commandName);

// A new model name, judged as set-model judges it: kExitDone when it keeps the drive's row
// in the catalog or allowed (--allow-unknown-model was given; a warning then), otherwise
// the refusal on err and in the log, and kExitFailed.
int CheckNewModelName(ServiceRun& run, std::wstring_view command, std::wstring_view modelName, bool allowed);

// kExitDone when the command may go on (with --allow-unknown-model taken out of the
// run's options once it has been judged); otherwise the reason on err and in the log,
// and kExitFailed.
int CheckCommandApplies(const ServiceCommand& command, ServiceRun& run);

}  // namespace flox::service
