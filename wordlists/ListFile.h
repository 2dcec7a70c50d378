// What the keyword and the operator list share: reading a word-list file of the program
// folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wordlists {

// The lines of the program folder's list file `name` (found whatever the letter case of its
// name), each unchanged, sorted ascending by character code. A missing file is first written
// by `writeDefaults` and then read back; when it is still missing after that, error 53.
std::vector<std::string> LoadListFile(std::string_view name, void (*writeDefaults)());

}  // namespace wordlists
