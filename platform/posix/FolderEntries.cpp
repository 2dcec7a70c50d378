/*
 * Lists a folder's direct entries, unsorted, with the type of each; subfolders are not entered.
 */
#include "platform/FolderEntries.h"

#include <filesystem>

#include "platform/Path.h"

namespace platform {

std::vector<FolderEntry> EntriesOf(std::string_view utf8Folder, std::error_code& error) {
  std::vector<FolderEntry> entries;
  // A failed open or step sets error and ends the loop; entries gathered before it are still
  // returned.
  for (std::filesystem::directory_iterator entry(PathOf(utf8Folder), error), end;
       !error && entry != end; entry.increment(error)) {
    std::error_code ignored;  // an entry whose type cannot be told is neither
    // The folder and regular tests follow links, so a link to a folder sets both folder and link.
    entries.push_back({.name = Utf8Of(entry->path().filename()),
                       .folder = entry->is_directory(ignored),
                       .regular = entry->is_regular_file(ignored),
                       .link = entry->is_symlink(ignored),
                       .hidden = false});
  }
  return entries;
}

}  // namespace platform
