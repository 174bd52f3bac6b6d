// The tool's own cost of sending one image through the command layer, against one memcpy
// of the same image in the same binary: 38 DOWNLOAD MICROCODE segments of the 2.5-inch
// image, each with its own command, buffer and copy. The same download runs over a
// storage stack that answers at once (the tool's share alone) and over the simulated drive
// (the tool's share and the drive's), so the counters separate the two.
#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "BenchMachines.h"
#include "ata/CommandErrors.h"
#include "discovery/DiskScanInfo.h"
#include "discovery/SataDiskFactory.h"
#include "disk/Disk.h"
#include "firmware/DownloadMicrocode.h"
#include "platform/Platform.h"
#include "platform/wire/Ata.h"

namespace {

namespace platform = flox::platform;

// A storage stack whose every pass-through is done the moment it is asked, without looking
// at the data: what remains of a download over it is the tool's own work.
class NullStorageStack final : public platform::IStorageStack {
 public:
  platform::Handle Open(std::wstring_view, platform::Access, bool) override { return 1; }
  void Close(platform::Handle) override {}
  platform::IoResult DeviceIoControl(platform::Handle, std::uint32_t controlCode, void* inBuffer, std::uint32_t, void*,
                                     std::uint32_t outSize, platform::Overlapped*) override {
    // An ATA pass-through answers with the status register; a SCSI one with GOOD and no
    // sense, which the record already says.
    if (controlCode == platform::ioctl::kAtaPassThroughDirect) {
      static_cast<platform::wire::AtaPassThroughDirect*>(inBuffer)->CurrentTaskFile[platform::wire::kTfCommand] =
          platform::wire::kAtaStatusDrdy;
    }
    return {true, outSize, platform::win32::kSuccess};
  }
  platform::WaitResult Wait(platform::Handle, platform::Overlapped&, std::uint32_t, std::uint32_t&,
                            std::uint32_t&) override {
    return platform::WaitResult::Failed;  // nothing is ever pending
  }
  void CancelAndWait(platform::Handle, platform::Overlapped&) override {}
  std::uint32_t LastError() const override { return platform::win32::kSuccess; }
  std::wstring LogicalDriveStrings() override { return {}; }
};

// This thread's CPU time: the work measured is single-threaded and never waits, so this is
// its cost, whatever else the machine's cores are doing meanwhile.
double ThreadCpuSeconds() {
  timespec now {};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void DownloadAgainstMemcpy(benchmark::State& state, flox::TransportKind transport) {
  const auto machine = flox::bench::LoadMachine(flox::bench::QX211Machine(1));
  if (!machine) {
    state.SkipWithError("the benchmark machine does not load");
    return;
  }
  NullStorageStack nullStack;
  const platform::Services atOnce {&nullStack, &machine->wmi(), nullptr, nullptr, nullptr};
  const platform::Services simulated {&machine->storage(), &machine->wmi(), nullptr, nullptr, nullptr};
  const auto image = platform::BuiltInResources().FindResource(134, L"FWBinary");

  flox::DiskScanInfo info;
  info.PhysicalDriveNo = 0;
  info.Transport = transport;
  info.BusType = 11;
  std::uint8_t identify[512] = {};
  info.IdentifyData = identify;
  info.IdentifyDataSize = sizeof identify;
  const std::unique_ptr<flox::CDisk> disk = flox::CreateSataDisk(info);

  // The image as the update run hands it over: a heap copy the download takes and frees.
  const auto copyOfImage = [&image] {
    auto copy = std::make_unique<std::uint8_t[]>(image.size());
    std::memcpy(copy.get(), image.data(), image.size());
    return copy;
  };
  const auto length = static_cast<std::uint32_t>(image.size());
  // The yardstick: one copy of the image into memory that is already the program's.
  const auto target = std::make_unique<std::uint8_t[]>(image.size());
  std::memset(target.get(), 0, image.size());

  double memcpyTime = 0, toolTime = 0, toolAndDriveTime = 0;
  for (auto _ : state) {
    auto forNull = copyOfImage();
    auto forDrive = copyOfImage();

    const double start = ThreadCpuSeconds();
    std::memcpy(target.get(), image.data(), image.size());
    benchmark::ClobberMemory();
    const double copied = ThreadCpuSeconds();
    std::int32_t alone = 0;
    {
      const platform::ScopedServices installed(atOnce);
      alone = flox::DownloadMicrocodeSegmented(disk.get(), std::move(forNull), length, nullptr);
    }
    const double sentAlone = ThreadCpuSeconds();
    std::int32_t withDrive = 0;
    {
      const platform::ScopedServices installed(simulated);
      withDrive = flox::DownloadMicrocodeSegmented(disk.get(), std::move(forDrive), length, nullptr);
    }
    const double sentToDrive = ThreadCpuSeconds();

    if (alone == 0 || withDrive == 0) {
      state.SkipWithError("a download failed");
      break;
    }
    memcpyTime += copied - start;
    toolTime += sentAlone - copied;
    toolAndDriveTime += sentToDrive - sentAlone;
  }
  const double iterations = static_cast<double>(state.iterations());
  if (iterations == 0 || memcpyTime <= 0) return;
  state.counters["memcpy_us"] = 1e6 * memcpyTime / iterations;
  state.counters["tool_us"] = 1e6 * toolTime / iterations;
  state.counters["tool_and_drive_us"] = 1e6 * toolAndDriveTime / iterations;
  state.counters["tool_per_memcpy"] = toolTime / memcpyTime;
  state.counters["tool_and_drive_per_memcpy"] = toolAndDriveTime / memcpyTime;
  state.counters["drive_per_memcpy"] = (toolAndDriveTime - toolTime) / memcpyTime;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(image.size()));
}

}  // namespace

BENCHMARK_CAPTURE(DownloadAgainstMemcpy, ata_pass_through, flox::TRANSPORT_ATA_PT)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DownloadAgainstMemcpy, scsi_sat, flox::TRANSPORT_SCSI_SAT)->Unit(benchmark::kMillisecond);
