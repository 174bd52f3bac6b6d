#pragma once
// A value each thread has its own copy of, kept by the object that owns it rather than in
// thread-local storage: a storage stack's last error (Windows keeps it per thread), a
// simulated machine's virtual time. A thread that never set it reads the initial value.
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace flox::platform {

template <typename T>
class PerThreadValue {
 public:
  explicit PerThreadValue(T initial = T {}) : initial_(std::move(initial)) {}

  T Get() const {
    const std::lock_guard lock(mutex_);
    const auto it = values_.find(std::this_thread::get_id());
    return it == values_.end() ? initial_ : it->second;
  }

  void Set(T value) {
    const std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::this_thread::get_id(), std::move(value));
  }

  // The calling thread's value becomes change(value), in one step; returns the new value.
  template <typename Change>
  T Update(Change change) {
    const std::lock_guard lock(mutex_);
    const auto [it, inserted] = values_.try_emplace(std::this_thread::get_id(), initial_);
    it->second = change(it->second);
    return it->second;
  }

  // The calling thread is done with its value (a worker about to end): the next thread
  // that gets its identity starts from the initial value.
  void Forget() {
    const std::lock_guard lock(mutex_);
    values_.erase(std::this_thread::get_id());
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::thread::id, T> values_;
  T initial_;
};

}  // namespace flox::platform
