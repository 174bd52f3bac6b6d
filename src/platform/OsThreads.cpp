#include <system_error>
#include <thread>

#include "platform/Concurrency.h"

namespace flox::platform {
namespace {

class StdThreads final : public IConcurrency {
 public:
  void RunTogether(std::vector<std::function<void()>> tasks, const std::function<void()>& meanwhile) override {
    std::vector<std::thread> threads;
    threads.reserve(tasks.size());
    for (auto& task : tasks) {
      try {
        threads.emplace_back(std::move(task));
      } catch (const std::system_error&) {
        // No thread to be had (the process is at its limit): the work still gets done,
        // only not side by side.
        task();
      }
    }
    if (meanwhile) meanwhile();
    for (auto& thread : threads) thread.join();
  }
};

}  // namespace

IConcurrency& OsThreads() {
  static StdThreads threads;
  return threads;
}

}  // namespace flox::platform
