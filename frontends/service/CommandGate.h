#pragma once
// Whether a command may run on the drive it names, decided before anything is sent by the
// row of the command table itself: the row names its family, the drive catalog says which
// families apply to the drive, and the disk object must be of the class that serves the
// family (ServiceCommand.h). set-model to a name the catalog does not know, or knows as another kind of drive, would
// turn the drive into that other kind, so it needs --allow-unknown-model; and restore and
// set-model still reach such a drive by its serial number (run.makerStandIn), so that the
// change can be undone.
#include <string_view>

#include "service/ServiceCommand.h"

namespace flox::service {

// A new model name, judged as set-model judges it: kExitDone when it keeps the drive's row
// in the catalog or allowed (--allow-unknown-model was given; a warning then), otherwise
// the refusal on err and in the log, and kExitFailed.
int CheckNewModelName(ServiceRun& run, std::wstring_view command, std::wstring_view modelName, bool allowed);

// The disk the command runs on, of its family's class: the drive of the run, or the maker
// stand-in made for it; --allow-unknown-model is taken out of the run's options once
// judged. Null when the command does not apply to the drive, after the reason on err and
// in the log ("<command>: drive N (model, serial) is not ...; nothing was sent").
CDisk* AdmitCommand(const ServiceCommand& command, ServiceRun& run);

}  // namespace flox::service
