// Writing a file that must not replace anything: a copy that a folder may already have.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Writes `bytes` as a new file `path`, whole or not at all, and never over anything that
// already has that name (a file, a folder, a link even to nothing). Returns false, having
// written nothing, when the name is taken; raises the error of a write that fails.
bool WriteNewFile(const std::string& path, std::string_view bytes);

}  // namespace platform
