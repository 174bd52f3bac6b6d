// The replaced global operator new and delete behind LiveHeap.h. Every form goes to malloc
// (or aligned_alloc) and counts the block's usable size, which free's side can ask for
// again, so no header is needed. Under AddressSanitizer malloc is the sanitizer's: the
// blocks are still checked, and the usable size is the size asked for.
#include "memory/LiveHeap.h"

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace flox::testing {
namespace {

// Process-wide by nature: operator new is.
std::atomic<std::int64_t> live {0};
// The highest total since the last reset. Count alone raises it; releasing a block leaves it as it
// is.
std::atomic<std::int64_t> peak {0};

// Adds a new block to live and raises peak if the total passes it. A null block, from a failed
// allocation, counts nothing.
void Count(void* block) {
  if (block == nullptr) return;
  const auto size = static_cast<std::int64_t>(malloc_usable_size(block));
  // fetch_add returns the total before the addition, so size is added once more: 100 live bytes
  // and a block of 24 give 124.
  const auto now = live.fetch_add(size) + size;
  auto highest = peak.load();
  // A failed exchange reloads highest with the current peak. The loop ends when this total is
  // stored or another thread has stored one at least as high, so peak is never lowered here.
  while (now > highest && !peak.compare_exchange_weak(highest, now)) {
  }
}

void Release(void* block) {
  if (block == nullptr) return;
  // The size must be read before free, as the block may not be touched afterwards. It is the
  // usable size that Count added, so the two cancel out.
  live.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(block)));
  std::free(block);
}

void* Allocate(std::size_t size, std::align_val_t alignment = std::align_val_t {alignof(std::max_align_t)}) {
  // operator new must give a non-null pointer even for zero bytes, while malloc(0) may return
  // null.
  if (size == 0) size = 1;
  const auto align = static_cast<std::size_t>(alignment);
  // malloc already aligns for max_align_t. For more, the size is rounded up to a multiple of the
  // alignment: 100 bytes at 64 become (100 + 63) / 64 * 64 = 128.
  void* block = align <= alignof(std::max_align_t) ? std::malloc(size)
                                                   : std::aligned_alloc(align, (size + align - 1) / align * align);
  Count(block);
  return block;
}

void* AllocateOrThrow(std::size_t size, std::align_val_t alignment = std::align_val_t {alignof(std::max_align_t)}) {
  void* block = Allocate(size, alignment);
  // The throwing forms may not return null; the nothrow forms call Allocate directly and pass the
  // null on.
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

std::int64_t LiveHeapBytes() { return live.load(); }
std::int64_t PeakHeapBytes() { return peak.load(); }
void ResetHeapPeak() { peak.store(live.load()); }

}  // namespace flox::testing

using flox::testing::Allocate;
using flox::testing::AllocateOrThrow;
using flox::testing::Release;

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateOrThrow(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return AllocateOrThrow(size, alignment); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return Allocate(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return Allocate(size, alignment);
}

// Size and alignment arguments go unused: free takes blocks from malloc and aligned_alloc alike,
// and Release asks the block for its size.
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }
void operator delete(void* block, std::align_val_t) noexcept { Release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { Release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { Release(block); }
