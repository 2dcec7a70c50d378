#include "convert/modVELMORA.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "convert/modConstants.h"
#include "convert/modFileIO.h"
#include "platform/Error.h"
#include "platform/TextCodec.h"
#include "wordlists/modKeywords.h"
#include "wordlists/modOperators.h"

namespace modVELMORA {
namespace {

// The line end as the character view sees it past the last character of a line, and a
// character that has been used up by a closer; neither is a code point.
constexpr char32_t kLineEnd = 0x110000;
constexpr char32_t kNoCharacter = 0x110001;
constexpr std::string_view kLineEndText = "\r\n";

constexpr std::array<bool, 128> kIsAsciiDelimiter = [] {
  std::array<bool, 128> table{};
  for (char c : std::string_view(" (){}<>\";*0123456789")) {
    table[static_cast<unsigned char>(c)] = true;
  }
  return table;
}();

// The delimiter rule itself, for one character of the view.
constexpr bool IsDelimiterCharacter(char32_t c) {
  return c == kLineEnd || (c < kIsAsciiDelimiter.size() && kIsAsciiDelimiter[c]);
}

// One character of a line: its bytes line[begin, end) and its code point.
struct Character {
  std::size_t begin;
  std::size_t end;
  char32_t codePoint;
};

// The character at byte `pos`, or the line end when `pos` is past the last one.
Character CharacterAt(std::string_view line, std::size_t pos) {
  if (pos == line.size()) return {pos, pos, kLineEnd};
  const auto lead = static_cast<unsigned char>(line[pos]);
  if (lead < 0x80) return {pos, pos + 1, lead};
  std::size_t end = pos;
  const char32_t codePoint = platform::NextCodePoint(line, end);
  return {pos, end, codePoint};
}

// The word as the keyword list is asked about it: without spaces at either end (tabs stay).
std::string_view WithoutSpaces(std::string_view word) {
  while (!word.empty() && word.front() == ' ') word.remove_prefix(1);
  while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
  return word;
}

// What the operator list answers for the ASCII characters and the empty text, asked once a
// run: the list does not change while a run lasts, and nearly every character is asked about.
// It also knows the ASCII characters that no step before the word steps can act on.
class CharacterKinds {
 public:
  CharacterKinds() {
    for (std::size_t c = 0; c < kAscii; ++c) {
      const char text = static_cast<char>(c);
      isOperator_[c] = modOperators::IsOperator(std::string_view(&text, 1));
      isWordOnly_[c] = !isOperator_[c] && c != '"' && c != '/' && c != '{' && c != '}';
    }
    emptyTextIsOperator_ = modOperators::IsOperator({});
  }

  bool IsOperator(std::string_view line, const Character& c) const {
    if (c.codePoint < kAscii) return isOperator_[c.codePoint];
    if (c.codePoint == kNoCharacter) return emptyTextIsOperator_;
    return modOperators::IsOperator(line.substr(c.begin, c.end - c.begin));
  }

  // True for an ASCII character that, outside strings and comments, can only join a word:
  // no quote, comment opener, brace or operator.
  bool IsWordOnly(const Character& c) const {
    return c.codePoint < kAscii && isWordOnly_[c.codePoint];
  }

 private:
  static constexpr std::size_t kAscii = 128;
  std::array<bool, kAscii> isOperator_{};
  std::array<bool, kAscii> isWordOnly_{};
  bool emptyTextIsOperator_ = false;
};

// What the keyword list answers for the words of at most two ASCII characters, spaces and
// all, each asked the first time it comes up in a run (the list does not change while a run
// lasts). Numbers end a word at every digit, so most words of a scene are that short: "1.",
// "5", "0,", " ".
class KeywordAnswers {
 public:
  // True when strWord without the spaces at its ends is a keyword.
  bool IsKeyword(std::string_view strWord) {
    const std::size_t slot = SlotOf(strWord);
    if (slot == kNoSlot) return Ask(strWord);
    if (answers_[slot] == Answer::NotAsked) {
      answers_[slot] = Ask(strWord) ? Answer::Yes : Answer::No;
    }
    return answers_[slot] == Answer::Yes;
  }

 private:
  enum class Answer : unsigned char { NotAsked, Yes, No };
  static constexpr std::size_t kAscii = 128;
  static constexpr std::size_t kNoSlot = 1 + kAscii + kAscii * kAscii;

  static bool Ask(std::string_view strWord) {
    return modKeywords::IsKeyword(WithoutSpaces(strWord));
  }

  // 0 for the empty word, then the one-character words, then the two-character ones. Asked
  // for nearly every word, so it reads both characters and picks without branching.
  static std::size_t SlotOf(std::string_view word) {
    if (word.size() > 2) return kNoSlot;
    const std::size_t first = word.size() > 0 ? static_cast<unsigned char>(word[0]) : 0;
    const std::size_t second = word.size() > 1 ? static_cast<unsigned char>(word[1]) : 0;
    if ((first | second) >= kAscii) return kNoSlot;
    const std::size_t slots[] = {0, 1 + first, 1 + kAscii + kAscii * first + second};
    return slots[word.size()];
  }

  std::vector<Answer> answers_ = std::vector<Answer>(kNoSlot, Answer::NotAsked);
};

// Room for one rewritten line, reused from line to line. A character brings at most three
// marks (a closer and an empty operator span) and the line end one more. The room is left
// uninitialised, so memory that no line reaches is never touched and costs nothing.
class LineRoom {
 public:
  char* For(std::size_t lineSize) {
    const std::size_t needed = 4 * lineSize + 1;
    if (needed > size_) {
      room_ = std::make_unique_for_overwrite<char[]>(needed);
      size_ = needed;
    }
    return room_.get();
  }

 private:
  std::unique_ptr<char[]> room_;
  std::size_t size_ = 0;
};

// Open strings and block comments run on from line to line; both start closed every run.
struct RunState {
  bool blnInString = false;
  bool blnInBlockComment = false;
};

// Rewrites one line into the room at `strLineOut`. Every character of the line is written
// as soon as it is seen, marks around it; the pending word strWord is the stretch of the line
// from wordBegin_ to the character in hand, already written from wordOut_ on, so that an
// opener that belongs in front of it is slipped in there.
class LineHighlighter {
 public:
  LineHighlighter(std::string_view line, RunState run, const CharacterKinds& kinds,
                  KeywordAnswers& keywords, char* strLineOut)
      : line_(line), run_(run), kinds_(kinds), keywords_(keywords), out_(strLineOut),
        wordOut_(strLineOut) {}

  // Processes the whole line; returns the end of the text written.
  char* Run() {
    Character strChar = CharacterAt(line_, 0);
    while (strChar.codePoint != kLineEnd) {
      const Character strNext = CharacterAt(line_, strChar.end);
      Process(strChar, strNext);
      strChar = strNext;
    }
    if (blnInLineComment_) Put(modConstants::kCloser);
    return out_;
  }

  RunState State() const { return run_; }

 private:
  bool InStringOrComment() const {
    return run_.blnInString || run_.blnInBlockComment || blnInLineComment_;
  }

  void Put(char mark) { *out_++ = mark; }

  void Put(const Character& c) {
    if (c.end - c.begin == 1) {
      *out_++ = line_[c.begin];
    } else {
      std::memcpy(out_, line_.data() + c.begin, c.end - c.begin);
      out_ += c.end - c.begin;
    }
  }

  void PutBeforeWord(char opener) {
    std::memmove(wordOut_ + 1, wordOut_, static_cast<std::size_t>(out_ - wordOut_));
    *wordOut_ = opener;
    ++out_;
  }

  // strWord has gone out with everything up to byte `end`: it is empty again.
  void EmptyWordAt(std::size_t end) {
    wordBegin_ = end;
    wordOut_ = out_;
  }

  // strChar goes out with a closer after it; the later steps see the empty text.
  void UseUp(Character& strChar) {
    Put(strChar);
    Put(modConstants::kCloser);
    strChar = {strChar.end, strChar.end, kNoCharacter};
    EmptyWordAt(strChar.end);
  }

  void PutSpan(char opener, const Character& strChar) {
    Put(opener);
    Put(strChar);
    Put(modConstants::kCloser);
    EmptyWordAt(strChar.end);
  }

  void Process(Character strChar, const Character& strNext) {
    // Most characters of a scene take this short way to the word steps.
    if (kinds_.IsWordOnly(strChar) && !InStringOrComment()) return JoinWord(strChar, strNext);
    // 1. Every quote opens or closes a string, inside comments too.
    if (strChar.codePoint == '"') {
      if (!run_.blnInString) {
        PutBeforeWord(modConstants::kStringOpener);
        run_.blnInString = true;
      } else {
        run_.blnInString = false;
        UseUp(strChar);
      }
    }
    // 2. Comment openers, in front of the pending word.
    if (strChar.codePoint == '/' && !InStringOrComment()) {
      if (strNext.codePoint == '/') {
        PutBeforeWord(modConstants::kCommentOpener);
        blnInLineComment_ = true;
      } else if (strNext.codePoint == '*') {
        PutBeforeWord(modConstants::kCommentOpener);
        run_.blnInBlockComment = true;
      }
    }
    // 3. The block-comment closer ends the comment even inside a string.
    if (run_.blnInBlockComment && strChar.codePoint == '*' && strNext.codePoint == '/') {
      run_.blnInBlockComment = false;
      UseUp(strChar);
    }
    // 4 to 8: the first that applies.
    if (InStringOrComment()) {
      Put(strChar);
      EmptyWordAt(strChar.end);
    } else if (strChar.codePoint == '{' || strChar.codePoint == '}') {
      PutSpan(modConstants::kBraceOpener, strChar);
    } else if (kinds_.IsOperator(line_, strChar)) {
      PutSpan(modConstants::kOperatorOpener, strChar);
    } else {
      JoinWord(strChar, strNext);
    }
  }

  // 7 and 8: strChar joins strWord, which ends when strNext is a delimiter.
  void JoinWord(const Character& strChar, const Character& strNext) {
    Put(strChar);
    if (IsDelimiterCharacter(strNext.codePoint)) EndWord(strChar.end);
  }

  void EndWord(std::size_t end) {
    const std::string_view strWord = line_.substr(wordBegin_, end - wordBegin_);
    if (keywords_.IsKeyword(strWord)) {
      PutBeforeWord(modConstants::kKeywordOpener);
      Put(modConstants::kCloser);
    }
    EmptyWordAt(end);
  }

  std::string_view line_;
  RunState run_;
  const CharacterKinds& kinds_;
  KeywordAnswers& keywords_;
  char* out_;
  // strWord: line_[wordBegin_, current character), written at out[wordOut_, out_).
  std::size_t wordBegin_ = 0;
  char* wordOut_;
  bool blnInLineComment_ = false;
};

}  // namespace

void HighlightLines() {
  try {
    const CharacterKinds kinds;
    KeywordAnswers keywords;
    LineRoom room;
    RunState run;
    for (std::string& line : modFileIO::strLines) {
      char* const strLineOut = room.For(line.size());
      LineHighlighter highlighter(line, run, kinds, keywords, strLineOut);
      const char* const end = highlighter.Run();
      run = highlighter.State();
      // Only marks are ever inserted, so a line that kept its length kept its text; a
      // changed one is stored without spare capacity, as small as the page line it becomes.
      const auto length = static_cast<std::size_t>(end - strLineOut);
      if (length != line.size()) line = std::string(strLineOut, length);
    }
  } catch (const std::bad_alloc&) {
    platform::Raise(platform::ErrorNumber::OutOfMemory, "HighlightLines");
  }
}

bool IsDelimiter(std::string_view text) {
  if (text == kLineEndText) return IsDelimiterCharacter(kLineEnd);
  // A longer text is several characters, or one beyond ASCII: never a delimiter.
  return text.size() == 1 && IsDelimiterCharacter(static_cast<unsigned char>(text[0]));
}

}  // namespace modVELMORA
