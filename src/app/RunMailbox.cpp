#include "app/RunMailbox.h"

#include <utility>

namespace flox {

void RunMailbox::Post(std::function<void()> action) {
  {
    const std::lock_guard lock(mutex_);
    posts_.push_back(std::move(action));
  }
  changed_.notify_one();
}

void RunMailbox::WorkerFinished() {
  {
    const std::lock_guard lock(mutex_);
    --running_;
  }
  changed_.notify_one();
}

void RunMailbox::ApplyUntilAllFinished() {
  std::vector<std::function<void()>> batch;
  while (true) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !posts_.empty() || running_ == 0; });
      if (posts_.empty()) return;  // every worker has finished and all is applied
      batch.swap(posts_);
    }
    // Applied without the lock, so that the workers go on posting meanwhile.
    for (std::function<void()>& action : batch) action();
    batch.clear();
  }
}

}  // namespace flox
