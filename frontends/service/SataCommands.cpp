// The commands of the maker's SATA drives.
#include <ostream>

#include "disk/DiskSataVarnex.h"
#include "platform/TextCodec.h"
#include "service/ServiceCommand.h"
#include "service/ServiceDrives.h"

namespace flox::service {
namespace {

std::string Utf8(const std::wstring& text) { return platform::WideToUtf8(text); }

// The maker SATA disk behind the run; null with a message for any other drive.
CDiskSataVarnexBase* MakerSataDisk(ServiceRun& run) {
  auto* disk = dynamic_cast<CDiskSataVarnexBase*>(&run.disk);
  if (disk == nullptr) {
    run.err << "flox-service: " << Utf8(DescribeDrive(run.disk)) << " is not one of the maker's SATA drives\n";
  }
  return disk;
}

int Finish(ServiceRun& run, bool succeeded, const std::string& what) {
  if (!succeeded) {
    run.err << "flox-service: " << what << " failed on " << Utf8(DescribeDrive(run.disk))
            << " (details in the log)\n";
    return kExitFailed;
  }
  return kExitDone;
}

int InternalVersion(ServiceRun& run) {
  CDiskSataVarnexBase* disk = MakerSataDisk(run);
  if (disk == nullptr || !run.arguments.empty()) return disk == nullptr ? kExitFailed : kExitUsage;
  const std::wstring version = disk->GetInternalFWVersion();
  if (!version.empty()) run.out << Utf8(version) << '\n';
  return Finish(run, !version.empty(), "reading the internal firmware version");
}

}  // namespace

std::vector<ServiceCommand> SataServiceCommands() {
  return {
      {L"version", L"", L"the internal firmware version", false, InternalVersion},
  };
}

}  // namespace flox::service
