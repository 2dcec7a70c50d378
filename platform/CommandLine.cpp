#include "platform/CommandLine.h"

#include <algorithm>
#include <system_error>

#include "platform/FolderEntries.h"
#include "platform/TextCodec.h"

namespace platform {
namespace {

// The folder part of `path`, up to and with its last separator; empty for a bare name.
std::string_view FolderPart(std::string_view path) {
  const std::size_t cut = path.find_last_of(kFolderEnds);
  return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1);
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// Whether `name` matches `pattern` whole: "*" takes any run of characters, "?" one.
bool Matches(std::string_view pattern, std::string_view name) {
  constexpr std::size_t kNoStar = std::string_view::npos;
  std::size_t p = 0, n = 0;
  std::size_t afterStar = kNoStar, starTook = 0;  // the last "*" seen, and where its run ends
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      afterStar = ++p;
      starTook = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      NextCodePoint(name, n);
    } else if (p < pattern.size() && LowerAscii(pattern[p]) == LowerAscii(name[n])) {
      ++p;
      ++n;
    } else if (afterStar != kNoStar) {
      // The last "*" takes one more character, and matching goes on behind it.
      p = afterStar;
      NextCodePoint(name, starTook);
      n = starTook;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Whether `name` matches `pattern` as a Windows shell takes it: a final ".*" matches a name
// without an extension too, so that "*.*" takes every name.
bool MatchesAsShellsDo(std::string_view pattern, std::string_view name) {
  return Matches(pattern, name) ||
         (pattern.ends_with(".*") && Matches(pattern.substr(0, pattern.size() - 2), name));
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

bool HasWildcards(std::string_view argument) {
  return argument.substr(FolderPart(argument).size()).find_first_of("*?") != std::string_view::npos;
}

std::vector<std::string> ExpandWildcards(std::string_view pattern) {
  const std::string_view folder = FolderPart(pattern);
  const std::string_view namePattern = pattern.substr(folder.size());
  std::vector<std::string> matches;
  std::error_code ignored;  // a folder that cannot be read holds no match
  for (const FolderEntry& entry : EntriesOf(folder.empty() ? "." : folder, ignored)) {
    // Hidden and system files are left out, as `dir` leaves them out.
    if (!entry.regular || entry.hidden || !MatchesAsShellsDo(namePattern, entry.name)) continue;
    matches.push_back(std::string(folder) + entry.name);
  }
  std::sort(matches.begin(), matches.end());
  return matches;
}

}  // namespace platform
