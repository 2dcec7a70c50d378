/*
 * Narrows a buffer to the 2 MiB pages wholly inside it and gives the kernel its advice on those
 * alone.
 */
#include "platform/Memory.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace platform {

void PreferLargePages(void* data, std::size_t size) noexcept {
#ifdef __linux__
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // Rounding inward keeps the advice off neighbouring memory: 5 MiB starting at 1 MiB gives 2 MiB
  // to 6 MiB.
  const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t last = (begin + size) & ~(kLargePage - 1);
  // Only advice: where it is refused, the buffer simply keeps small pages.
  if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

std::unique_ptr<char[]> AllocateTextBlock(std::size_t size) {
  auto block = std::make_unique_for_overwrite<char[]>(size);
  PreferLargePages(block.get(), size);
  return block;
}

}  // namespace platform
