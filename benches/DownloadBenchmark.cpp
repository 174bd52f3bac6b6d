// How long the whole 2.5-inch image takes through the command layer and the simulated
// drive: 38 DOWNLOAD MICROCODE segments, each with its own command, buffer and copy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "ata/CommandErrors.h"
#include "discovery/DiskScanInfo.h"
#include "discovery/SataDiskFactory.h"
#include "disk/Disk.h"
#include "firmware/DownloadMicrocode.h"
#include "platform/Platform.h"
#include "platform/sim/SimMachine.h"

namespace {

constexpr const char* kMachine = R"({"drives": [{"number": 0, "bus_type": 11, "routes": ["ata", "sat"],
  "model": "Varnex QX211 SATA 256GB", "serial": "BENCH0001", "firmware": "N1550X07",
  "sectors": 500118192, "form_factor": 3, "ppid_text": "KR0PN1234567890ABCDEA00 "}]})";

void DownloadBuiltInImage(benchmark::State& state, flox::TransportKind transport) {
  std::wstring error;
  std::unique_ptr<flox::platform::sim::SimMachine> machine =
      flox::platform::sim::SimMachine::FromJsonText(kMachine, error);
  if (!machine) {
    state.SkipWithError("the benchmark machine does not load");
    return;
  }
  flox::platform::ScopedServices installed({&machine->storage(), &machine->wmi(), nullptr, nullptr});
  const auto image = flox::platform::BuiltInResources().FindResource(134, L"FWBinary");

  flox::DiskScanInfo info;
  info.PhysicalDriveNo = 0;
  info.Transport = transport;
  info.BusType = 11;
  std::uint8_t identify[512] = {};
  info.IdentifyData = identify;
  info.IdentifyDataSize = sizeof identify;
  std::unique_ptr<flox::CDisk> disk = flox::CreateSataDisk(info);

  for (auto _ : state) {
    auto copy = std::make_unique<std::uint8_t[]>(image.size());
    std::memcpy(copy.get(), image.data(), image.size());
    const std::int32_t result = flox::DownloadMicrocodeSegmented(
        disk.get(), std::move(copy), static_cast<std::uint32_t>(image.size()), nullptr);
    if (result == 0) state.SkipWithError("the simulated drive refused the image");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(image.size()));
}

}  // namespace

BENCHMARK_CAPTURE(DownloadBuiltInImage, ata_pass_through, flox::TRANSPORT_ATA_PT)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DownloadBuiltInImage, scsi_sat, flox::TRANSPORT_SCSI_SAT)->Unit(benchmark::kMillisecond);
