// Paths handed to the system in their \\?\ form, which takes them past MAX_PATH as they stand.
#pragma once

#include <string>

namespace platform {

// `path` made absolute with its \\?\ prefix (\\?\UNC\ for a share), "." and ".." taken and
// slashes turned as the system does for a path without it; a path already in that form, or in
// a device's namespace (\\.\), as it is.
std::wstring ExtendedLengthFormOf(const std::wstring& path);

}  // namespace platform
