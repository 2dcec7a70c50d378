// Memory for the program's big buffers: a whole scene's text and its highlighted lines are
// tens of megabytes, and touching them page by page costs more than the work done on them.
#pragma once

#include <cstddef>
#include <memory>

namespace platform {

// Asks the system to back the whole large pages inside [data, data + size) with large pages
// where it can, so that filling a buffer of many megabytes takes a few page faults instead
// of thousands. Does nothing where the system has no such pages or the range holds none.
void PreferLargePages(void* data, std::size_t size) noexcept;

// An uninitialised block of `size` bytes for text that is written before it is read, with
// large pages preferred: no byte of it is touched until the caller writes there.
std::unique_ptr<char[]> AllocateTextBlock(std::size_t size);

}  // namespace platform
