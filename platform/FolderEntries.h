// The entries of a folder, read by the system's own calls: on Windows through the folder's
// "\\?\" form, so that no length of its path stops a walk below it.
#pragma once

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {

struct FolderEntry {
  std::string name;      // UTF-8
  bool folder = false;   // a folder, links followed
  bool regular = false;  // a regular file, links followed
  bool link = false;     // the entry itself is a link (on Windows a symbolic link or junction)
  bool hidden = false;   // what `dir` leaves out: on Windows the hidden or system attribute
};

// The entries of the folder `utf8Folder`, "." and ".." left out, in the order the system
// gives them. When the folder cannot be read to its end, `error` says why and the entries
// read until then are kept. Raises 52 as PathOf does.
std::vector<FolderEntry> EntriesOf(std::string_view utf8Folder, std::error_code& error);

}  // namespace platform
