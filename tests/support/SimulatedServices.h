#pragma once
// A simulated machine installed as the whole platform discovery talks to: its storage
// stack and WMI (SimMachineFixture), and the Windows-style drive lookups over them, for
// the life of this object.
//
// Header only on purpose: the lookups live in the discovery library, which only the test
// programs that use this link.
#include <string_view>

#include "discovery/WindowsStyleLookups.h"
#include "platform/Platform.h"
#include "support/SimMachineFixture.h"

namespace flox::testing {

class SimulatedServices {
 public:
  explicit SimulatedServices(std::string_view machineJson) : fixture_(machineJson), lookupsInstalled_(WithLookups()) {}

  platform::sim::SimMachine& machine() { return fixture_.machine(); }

 private:
  platform::Services WithLookups() {
    platform::Services services = platform::Current();
    services.lookups = &lookups_;
    return services;
  }

  WindowsStyleLookups lookups_;
  SimMachineFixture fixture_;
  platform::ScopedServices lookupsInstalled_;
};

}  // namespace flox::testing
