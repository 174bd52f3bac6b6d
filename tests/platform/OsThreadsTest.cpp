// Tasks handed to the operating system's threads run side by side with the caller's own
// work, and RunTogether returns only once every one of them has ended.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/Concurrency.h"

namespace flox::platform {
namespace {

TEST(OsThreads, EveryTaskRunsWhileTheCallerWaitsForWhatTheyPost) {
  constexpr int kTasks = 8;
  std::mutex mutex;
  std::condition_variable posted;
  int done = 0;
  std::vector<std::function<void()>> tasks;
  for (int i = 0; i < kTasks; ++i) {
    tasks.emplace_back([&] {
      std::lock_guard lock(mutex);
      ++done;
      posted.notify_one();
    });
  }
  int seenByCaller = 0;
  OsThreads().RunTogether(std::move(tasks), [&] {
    std::unique_lock lock(mutex);
    posted.wait(lock, [&] { return done == kTasks; });
    seenByCaller = done;
  });
  EXPECT_EQ(seenByCaller, kTasks);
}

TEST(OsThreads, NoTasksAndNoMeanwhileReturnAtOnce) {
  OsThreads().RunTogether({}, nullptr);
  std::atomic<int> ran = 0;
  OsThreads().RunTogether({[&] { ++ran; }}, nullptr);
  EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace flox::platform
