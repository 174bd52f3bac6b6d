#pragma once
// Threads for work that may run side by side, such as updating independent drives at once.
// The machine provides them, so that a simulated machine can keep its virtual time per
// thread: each task starts at its caller's time, and the caller goes on from the latest
// time any task reached, as a wall clock would.
#include <functional>
#include <vector>

namespace flox::platform {

class IConcurrency {
 public:
  virtual ~IConcurrency() = default;

  // Runs every task on a thread of its own and meanwhile calls meanwhile() once on the
  // calling thread; returns when meanwhile has returned and every task has ended.
  // meanwhile waits for what the tasks hand back (it usually applies what they post); a
  // null one waits for nothing. A task whose thread cannot be started runs on the calling
  // thread, before meanwhile. Tasks must not throw.
  virtual void RunTogether(std::vector<std::function<void()>> tasks, const std::function<void()>& meanwhile) = 0;
};

// Plain operating-system threads: what a machine that provides none is served with.
IConcurrency& OsThreads();

}  // namespace flox::platform
