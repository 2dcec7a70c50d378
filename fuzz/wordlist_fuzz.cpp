// Arbitrary keyword and operator files through the loaders and the lookups. The input holds
// both files: the keyword file first, ended by a backslash and any other byte (a doubled
// backslash stands for one), then the operator file; the input's last byte chooses the
// operator file's name ("operators.txt" or "Operators.txt"). Aborts (a finding) unless each
// list is its file's lines, sorted, the files are left as they were, and every lookup agrees
// with a plain scan of the lines.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystemObject.h"
#include "platform/ProgramFolder.h"
#include "platform/TextCodec.h"
#include "testsupport/TestSupport.h"
#include "wordlists/modKeywords.h"
#include "wordlists/modOperators.h"

namespace {

void Require(bool ok, std::string_view what, std::string_view detail = {}) {
  if (ok) return;
  std::fprintf(stderr, "wordlist_fuzz: %.*s\n  [%.*s]\n", static_cast<int>(what.size()),
               what.data(), static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// The program folder of the run, removed when the fuzzer exits.
const testsupport::TempFolder& ScratchProgramFolder() {
  static const testsupport::TempFolder folder;
  return folder;
}

std::vector<std::string> FileLines(const std::string& bytes) {
  platform::TextStream stream(bytes);
  std::vector<std::string> lines;
  while (!stream.AtEndOfStream()) lines.push_back(stream.ReadLine());
  return lines;
}

bool PlainScan(const std::vector<std::string>& lines, std::string_view text) {
  for (const std::string& line : lines) {
    if (line == text) return true;
  }
  return false;
}

// The entries themselves and near misses: with a letter or a space added, their first code
// point alone and without it, one byte short, the first letter in the other case; and a few
// fixed texts, the empty one among them.
std::vector<std::string> Probes(const std::vector<std::string>& lines) {
  std::vector<std::string> probes{"", " ", "x", "sphere", "+"};
  for (const std::string& line : lines) {
    probes.push_back(line);
    probes.push_back(line + "x");
    probes.push_back(line + " ");
    if (line.empty()) continue;
    std::size_t pos = 0;
    platform::NextCodePoint(line, pos);
    probes.push_back(line.substr(0, pos));
    probes.push_back(line.substr(pos));
    probes.push_back(line.substr(0, line.size() - 1));
    std::string otherCase = line;
    otherCase[0] ^= 0x20;
    probes.push_back(otherCase);
  }
  return probes;
}

void RequireListOfLines(const std::vector<std::string>& list, std::vector<std::string> lines,
                        std::string_view name) {
  Require(std::is_sorted(list.begin(), list.end()), name, "the list is not sorted");
  std::sort(lines.begin(), lines.end());
  Require(list == lines, name, "the list is not the file's lines");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::SetProgramFolder(ScratchProgramFolder().Path().string());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string keywordBytes = input.ConsumeRandomLengthString();
  const std::string operatorName = input.ConsumeBool() ? "operators.txt" : "Operators.txt";
  const std::string operatorBytes = input.ConsumeRemainingBytesAsString();

  const testsupport::TempFolder& folder = ScratchProgramFolder();
  std::filesystem::remove_all(folder.Path());
  std::filesystem::create_directory(folder.Path());
  testsupport::WriteBytes(folder.File("keywords.txt"), keywordBytes);
  testsupport::WriteBytes(folder.File(operatorName), operatorBytes);

  wordlists::WordLists lists;
  modKeywords::LoadKeywords(lists);
  modOperators::LoadOperators(lists);

  // Present list files are read, never rewritten.
  Require(testsupport::ReadBytes(folder.File("keywords.txt")) == keywordBytes, "keywords.txt",
          "the file was changed");
  Require(testsupport::ReadBytes(folder.File(operatorName)) == operatorBytes, operatorName,
          "the file was changed");
  Require(std::distance(std::filesystem::directory_iterator(folder.Path()),
                        std::filesystem::directory_iterator()) == 2,
          "program folder", "a list file was written beside the existing ones");

  const std::vector<std::string> keywords = FileLines(keywordBytes);
  const std::vector<std::string> operators = FileLines(operatorBytes);
  RequireListOfLines(lists.strKeywords(), keywords, "keywords");
  RequireListOfLines(lists.strOperators(), operators, "operators");

  for (const std::string& probe : Probes(keywords)) {
    Require(lists.IsKeyword(probe) == (!probe.empty() && PlainScan(keywords, probe)),
            "IsKeyword disagrees with a scan of the list", probe);
  }
  for (const std::string& probe : Probes(operators)) {
    Require(lists.IsOperator(probe) == PlainScan(operators, probe),
            "IsOperator disagrees with a scan of the list", probe);
  }
  return 0;
}
