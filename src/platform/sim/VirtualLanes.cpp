#include "platform/sim/VirtualLanes.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>

namespace flox::platform::sim {

void VirtualLanes::RunTogether(std::vector<std::function<void()>> tasks, const std::function<void()>& meanwhile) {
  const std::uint64_t start = clock_.Now();
  std::mutex mutex;
  std::uint64_t latest = start;
  // Runs one task from the start time and notes where it ended.
  const auto runFromStart = [&](const std::function<void()>& task) {
    clock_.SetNow(start);
    task();
    const std::uint64_t reached = clock_.Now();
    const std::lock_guard lock(mutex);
    latest = std::max(latest, reached);
  };

  std::vector<std::thread> threads;
  threads.reserve(tasks.size());
  for (auto& task : tasks) {
    try {
      threads.emplace_back([this, &runFromStart, &task] {
        runFromStart(task);
        clock_.Forget();
      });
    } catch (const std::system_error&) {
      // No thread to be had: the task runs here, still from the start time, and the
      // caller's own time is put back afterwards.
      const std::uint64_t own = clock_.Now();
      runFromStart(task);
      clock_.SetNow(own);
    }
  }
  if (meanwhile) meanwhile();
  for (auto& thread : threads) thread.join();
  clock_.SetNow(std::max(latest, clock_.Now()));
}

}  // namespace flox::platform::sim
