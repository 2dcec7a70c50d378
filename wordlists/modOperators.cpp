#include "wordlists/modOperators.h"

#include <array>
#include <utility>

#include "platform/ProgramFolder.h"
#include "wordlists/ListFile.h"

namespace modOperators {

std::vector<std::string> strOperators;

namespace {

// The default operator file, line by line, in the file's own order.
constexpr std::string_view kDefaultOperators[] = {"?", "+", "-", "*", "/", "=", "<", ">", "!"};

// The highlighter asks about nearly every character of a scene, and almost every one is a
// single byte: those answers come from a table. Every other entry (the empty one, a
// character beyond ASCII, a text of several characters) is found in a table of entries that
// points into strOperators.
struct OperatorIndex {
  std::array<bool, 256> isSingleByteOperator{};
  wordlists::WordTable otherEntries;
};

OperatorIndex operatorIndex;

OperatorIndex IndexOf(const std::vector<std::string>& entries) {
  OperatorIndex index;
  for (const std::string& entry : entries) {
    if (entry.size() == 1) index.isSingleByteOperator[static_cast<unsigned char>(entry[0])] = true;
  }
  index.otherEntries =
      wordlists::WordTable(entries, [](const std::string& entry) { return entry.size() != 1; });
  return index;
}

}  // namespace

void LoadOperators() {
  std::vector<std::string> entries =
      wordlists::LoadListFile(kOperatorsLoadName, CreateOperatorsFile);
  OperatorIndex index = IndexOf(entries);
  // Moving the list keeps its entries where they are, so the index still points at them.
  strOperators = std::move(entries);
  operatorIndex = std::move(index);
}

void CreateOperatorsFile() {
  platform::WriteProgramFile(kOperatorsFileName,
                             {std::begin(kDefaultOperators), std::end(kDefaultOperators)});
}

bool IsOperator(std::string_view text) {
  if (text.size() == 1) {
    return operatorIndex.isSingleByteOperator[static_cast<unsigned char>(text[0])];
  }
  return operatorIndex.otherEntries.contains(text);
}

}  // namespace modOperators
