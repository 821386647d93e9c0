#include "common/CBulkMemory.h"

#include <cstdint>

#include <sys/mman.h>

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

size_t RoundUp(size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

}  // namespace

// The mapping is over-asked by one huge page and trimmed to a huge-page
// boundary, since only whole aligned 2 MiB ranges can become huge pages.
void* CBulkMemory::Allocate(size_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX - 2 * kHugePage) return nullptr;
  const size_t length = RoundUp(bytes);
  void* mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
  if (aligned > start) munmap(mapped, aligned - start);
  const size_t tail = kHugePage - (aligned - start);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + length), tail);
  void* memory = reinterpret_cast<void*>(aligned);
  madvise(memory, length, MADV_HUGEPAGE);  // advice only: refused is fine
  return memory;
}

void CBulkMemory::Free(void* memory, size_t bytes) noexcept {
  if (memory != nullptr) munmap(memory, RoundUp(bytes));
}
