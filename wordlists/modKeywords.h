// The keyword list: loaded once at start-up from "keywords.txt" in the program folder
// (written with its defaults when missing), and asked by the highlighter for every word.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace modKeywords {

// The keyword list's file in the program folder.
inline constexpr std::string_view kKeywordsFileName = "keywords.txt";

// The loaded list, sorted by character code. Filled by LoadKeywords only, which also builds
// the index that IsKeyword answers from.
extern std::vector<std::string> strKeywords;

// Fills strKeywords from the program folder's "keywords.txt", writing the default file
// first when it is missing, and sorts it.
void LoadKeywords();

// Writes the default "keywords.txt" into the program folder, whole or not at all.
void CreateKeywordsFile();

// True when `word` is an entry of strKeywords (exact, case-sensitive; "" never is).
bool IsKeyword(std::string_view word);

namespace internal {
// Built by LoadKeywords; read through CanStartKeyword.
extern std::array<bool, 256> isFirstByteOfKeyword;
}  // namespace internal

// True when some entry of strKeywords starts with `byte`; a word that starts with any other
// byte is no keyword. Cheap enough to ask before a word is even complete.
inline bool CanStartKeyword(char byte) {
  return internal::isFirstByteOfKeyword[static_cast<unsigned char>(byte)];
}

}  // namespace modKeywords
