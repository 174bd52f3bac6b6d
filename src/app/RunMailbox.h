#pragma once
// Where the workers of a parallel update run leave what only the window's thread may do
// (show something in the list, write a drive's log line): posted from any thread, applied
// on the window's thread in the order it was posted.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace flox {

class RunMailbox {
 public:
  // workers: how many workers will each call WorkerFinished once.
  explicit RunMailbox(std::size_t workers) : running_(workers) {}

  void Post(std::function<void()> action);
  // A worker's last call: it posts nothing after it.
  void WorkerFinished();
  // On the window's thread: applies the posts as they arrive, in order, and returns once
  // every worker has finished and everything it posted has been applied.
  void ApplyUntilAllFinished();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::function<void()>> posts_;
  std::size_t running_;
};

}  // namespace flox
