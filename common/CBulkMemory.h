#pragma once
// Large zeroed buffers straight from the system, advised for huge pages: the
// engine's rings and a loaded recording are then faulted in a few times per
// 2 MiB instead of once per 4 KiB page, which is most of the cost of a cold
// replay. Where huge pages are not offered the buffers behave as usual.
#include <cstddef>
#include <cstdint>
#include <memory>

class CBulkMemory {
 public:
  // Zeroed memory for `bytes`; null when the system refuses it.
  static void* Allocate(size_t bytes);
  // Returns memory from Allocate with the same byte count.
  static void Free(void* memory, size_t bytes) noexcept;
};

template <class T>
struct CBulkDeleter {
  size_t m_bytes = 0;
  void operator()(T* memory) const noexcept { CBulkMemory::Free(memory, m_bytes); }
};

// An array of trivial values held in bulk memory.
template <class T>
using CBulkArray = std::unique_ptr<T[], CBulkDeleter<T>>;

// `count` zeroed values; empty when the system refuses the memory.
template <class T>
CBulkArray<T> MakeBulkArray(size_t count) {
  if (count == 0 || count > SIZE_MAX / sizeof(T)) return CBulkArray<T>();
  const size_t bytes = count * sizeof(T);
  return CBulkArray<T>(static_cast<T*>(CBulkMemory::Allocate(bytes)), CBulkDeleter<T>{bytes});
}
