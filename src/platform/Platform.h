#pragma once
// The services of the machine the program runs on. The operating system is one per
// process, so the program reaches it through one installed set of services: the front end
// installs the simulated machine or the real one at start-up, tests install a simulated
// machine for their own scope. Nothing else in the system is process-wide except the
// singletons the design names.
#include "platform/Concurrency.h"
#include "platform/DiskLookups.h"
#include "platform/Resources.h"
#include "platform/StorageStack.h"
#include "platform/Wmi.h"

namespace flox::platform {

struct Services {
  IStorageStack* storage = nullptr;
  IWmi* wmi = nullptr;
  IDiskLookups* lookups = nullptr;
  const IResources* resources = nullptr;
  IConcurrency* concurrency = nullptr;
};

// The installed services; members are null until installed. Storage() and Wmi() return
// services that fail every request when none is installed; Resources() the built-in
// ones; Concurrency() plain operating-system threads. Discovery asks the lookups through its own accessor
// (DriveLookups), which serves a machine that installed none with the Windows-style lookups.
const Services& Current();
IStorageStack& Storage();
IWmi& Wmi();
const IResources& Resources();
IConcurrency& Concurrency();

// Installs a set of services for the life of this object and restores the previous set
// when it ends.
class ScopedServices {
 public:
  explicit ScopedServices(const Services& services);
  ~ScopedServices();
  ScopedServices(const ScopedServices&) = delete;
  ScopedServices& operator=(const ScopedServices&) = delete;

 private:
  Services previous_;
};

}  // namespace flox::platform
