// Which file a path or an open file is, whatever its spelling: two paths name the same file
// when their identities are equal (links of either kind included).
#pragma once

#include <cstdint>

namespace platform {

struct FileIdentity {
  std::uint64_t device = 0;  // the file system holding the file
  std::uint64_t file = 0;    // the file within it
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

}  // namespace platform
