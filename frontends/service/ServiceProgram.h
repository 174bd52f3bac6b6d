#pragma once
// One run of flox-service: in the session every program shares (app/SessionRunner.h),
// scan, then list the drives or run one command on one drive, and end with kExitDone,
// kExitFailed, kExitUsage or kExitNotRecorded.
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "app/MachineSession.h"
#include "service/ServiceCommand.h"
#include "service/ServiceOptions.h"

namespace flox::service {

// Every family's table, in the order --help lists them; a new family appends its table.
std::vector<ServiceCommand> AllServiceCommands();

// The text of --help, with every command of the table.
std::wstring ServiceHelpText(std::span<const ServiceCommand> commands);

// in: answers to the confirmation of a writing command.
int RunService(const ServiceOptions& options, std::span<const ServiceCommand> commands, MachineSession& session,
               std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace flox::service
