#include "wordlists/modOperators.h"

#include <iterator>

#include "platform/ProgramFolder.h"
#include "wordlists/ListFile.h"

namespace modOperators {
namespace {

// The default operator file, line by line, in the file's own order.
constexpr std::string_view kDefaultOperators[] = {"?", "+", "-", "*", "/", "=", "<", ">", "!"};

}  // namespace

void LoadOperators(wordlists::WordLists& lists) {
  lists.SetOperators(wordlists::LoadListFile(kOperatorsLoadName, CreateOperatorsFile));
}

void CreateOperatorsFile() {
  platform::WriteProgramFile(kOperatorsFileName,
                             {std::begin(kDefaultOperators), std::end(kDefaultOperators)});
}

}  // namespace modOperators
