// The mailbox of a parallel run: whatever the workers post is applied on the thread that
// waits, each worker's posts in the order it made them, and the wait ends only when every
// worker has finished.
#include "app/RunMailbox.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

namespace flox {
namespace {

TEST(RunMailbox, AppliesEveryPostOnTheWaitingThreadInEachWorkersOrder) {
  constexpr int kWorkers = 4;
  constexpr int kPosts = 500;
  RunMailbox mailbox(kWorkers);
  std::vector<std::pair<int, int>> applied;  // worker, post; touched by the waiting thread only
  int appliedElsewhere = 0;
  const std::thread::id waiting = std::this_thread::get_id();
  std::vector<std::thread> workers;
  for (int worker = 0; worker < kWorkers; ++worker) {
    workers.emplace_back([&, worker] {
      for (int post = 0; post < kPosts; ++post) {
        mailbox.Post([&, worker, post] {
          if (std::this_thread::get_id() != waiting) ++appliedElsewhere;
          applied.emplace_back(worker, post);
        });
      }
      mailbox.WorkerFinished();
    });
  }

  mailbox.ApplyUntilAllFinished();

  EXPECT_EQ(appliedElsewhere, 0);
  ASSERT_EQ(applied.size(), static_cast<std::size_t>(kWorkers * kPosts));
  std::vector<int> next(kWorkers, 0);
  for (const auto& [worker, post] : applied) EXPECT_EQ(post, next[worker]++);
  for (std::thread& worker : workers) worker.join();
}

TEST(RunMailbox, PostsOfWorkersThatFinishedBeforeTheWaitAreStillApplied) {
  RunMailbox mailbox(2);
  int applied = 0;
  for (int worker = 0; worker < 2; ++worker) {
    mailbox.Post([&] { ++applied; });
    mailbox.WorkerFinished();
  }
  mailbox.ApplyUntilAllFinished();
  EXPECT_EQ(applied, 2);
}

}  // namespace
}  // namespace flox
