#include "convert/SceneFacts.h"

#include <optional>
#include <string_view>
#include <vector>

#include "convert/modFileIO.h"

namespace convert {
namespace {

bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsNameByte(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// The words that begin an object's value: a #declare of one is listed as an object.
constexpr std::string_view kObjectWords[] = {
    "bicubic_patch", "blob",          "box",          "cone",           "cubic",
    "cylinder",      "difference",    "disc",         "height_field",   "intersection",
    "isosurface",    "julia_fractal", "lathe",        "lemon",          "light_group",
    "light_source",  "merge",         "mesh",         "mesh2",          "object",
    "ovus",          "parametric",    "plane",        "poly",           "polygon",
    "polynomial",    "prism",         "quadric",      "quartic",        "smooth_triangle",
    "sor",           "sphere",        "sphere_sweep", "superellipsoid", "text",
    "torus",         "triangle",      "union"};

bool IsObjectWord(std::string_view word) {
  for (std::string_view object : kObjectWords) {
    if (object == word) return true;
  }
  return false;
}

// The tokens of the scene language that the facts are told by.
enum class TokenKind : unsigned char { Name, Directive, String, Other };

// Turns the tokens of a scene into its facts: a little of the scene language's grammar, enough
// to tell a name defined from a name used, and a macro's extent.
class FactParser {
 public:
  FactParser(const modVELMORA::HighlighterDefinition& definition, SceneFacts& facts)
      : definition_(definition), facts_(facts) {}

  // True when no number or operator but a bracket or ";" can change what the parser makes of
  // what follows: no token in particular is expected.
  bool Idle() const { return expect_ == Expect::Nothing; }

  void Token(TokenKind kind, std::string_view text, TextSpot spot) {
    if (kind == TokenKind::Directive && valueDepth_ == 0) SettleDefinition();
    if (Expected(kind, text, spot)) return;
    if (inValue_) FollowValue(text);
    if (kind == TokenKind::Directive) {
      Directive(text);
    } else if (kind == TokenKind::Name && !definition_.IsKeyword(text)) {
      Add(FactKind::Use, text, spot);
    }
  }

  // Takes the definition whose value is being read as made.
  void SettleDefinition() {
    if (defined_) facts_.facts.push_back(std::move(*defined_));
    defined_.reset();
    inValue_ = false;
    valueDepth_ = 0;
  }

 private:
  enum class Expect : unsigned char {
    Nothing,
    IncludedFile,
    DefinedName,
    DefinedValue,  // up to the "=" of a definition
    FirstOfValue,
    MacroName,
    MacroParameters,
    UndefinedName,
  };
  enum class Block : unsigned char { Macro, Other };

  // Takes the token that the one before made expected; false when it is to be taken as any.
  bool Expected(TokenKind kind, std::string_view text, TextSpot spot) {
    const Expect expect = expect_;
    if (kind == TokenKind::Directive) expect_ = Expect::Nothing;
    if (expect_ == Expect::Nothing) return false;
    expect_ = Expect::Nothing;
    switch (expect) {
      case Expect::IncludedFile:
        if (kind != TokenKind::String) return false;
        Add(FactKind::Include, text, spot);
        return true;
      case Expect::DefinedName:
        if (kind != TokenKind::Name) return false;
        defined_ = {.kind = defining_, .name = std::string(text), .spot = spot};
        expect_ = Expect::DefinedValue;
        return true;
      case Expect::DefinedValue:
        if (text != "=") {
          expect_ = Expect::DefinedValue;
          return false;
        }
        expect_ = Expect::FirstOfValue;
        inValue_ = true;
        valueDepth_ = 0;
        return true;
      case Expect::FirstOfValue:
        if (kind == TokenKind::Name && IsObjectWord(text) && macroDepth_ == 0) {
          defined_->object = true;
        }
        return false;
      case Expect::MacroName:
        if (kind != TokenKind::Name) return false;
        Add(FactKind::Macro, text, spot);
        expect_ = Expect::MacroParameters;
        return true;
      case Expect::MacroParameters:
        if (text == ")") return true;
        if (kind == TokenKind::Name && !definition_.IsKeyword(text)) {
          Add(FactKind::Parameter, text, spot);
        }
        expect_ = Expect::MacroParameters;
        return true;
      case Expect::UndefinedName:
        if (kind != TokenKind::Name) return false;
        Add(FactKind::Undef, text, spot);
        return true;
      case Expect::Nothing: break;
    }
    return false;
  }

  void Directive(std::string_view name) {
    if (name == "include") {
      expect_ = Expect::IncludedFile;
    } else if (name == "declare" || name == "local") {
      defining_ = name == "declare" ? FactKind::Declare
                  : macroDepth_ > 0 ? FactKind::MacroLocal
                                    : FactKind::FileLocal;
      expect_ = Expect::DefinedName;
    } else if (name == "macro") {
      blocks_.push_back(Block::Macro);
      ++macroDepth_;
      expect_ = Expect::MacroName;
    } else if (name == "undef") {
      expect_ = Expect::UndefinedName;
    } else if (name == "if" || name == "ifdef" || name == "ifndef" || name == "while" ||
               name == "switch" || name == "for") {
      blocks_.push_back(Block::Other);
    } else if (name == "end" && !blocks_.empty()) {
      if (blocks_.back() == Block::Macro) {
        --macroDepth_;
        Add(FactKind::MacroEnd, {}, {});
      }
      blocks_.pop_back();
    }
  }

  void Add(FactKind kind, std::string_view name, TextSpot spot) {
    facts_.facts.push_back({.kind = kind, .name = std::string(name), .spot = spot});
  }

  // A name is defined once its value is read, which may use the value it had before: at a
  // ";" or the "}" that closes the value's braces, or at the next directive outside them.
  void FollowValue(std::string_view text) {
    if (text == "{" || text == "(" || text == "[") ++valueDepth_;
    const bool closes = text == "}" || text == ")" || text == "]";
    if (closes && valueDepth_ > 0) --valueDepth_;
    if (valueDepth_ == 0 && (text == ";" || text == "}")) SettleDefinition();
  }

  const modVELMORA::HighlighterDefinition& definition_;
  SceneFacts& facts_;
  Expect expect_ = Expect::Nothing;
  FactKind defining_ = FactKind::Declare;
  std::optional<SceneFact> defined_;  // the definition whose value comes
  bool inValue_ = false;              // its value is being read
  int valueDepth_ = 0;                // how deep in brackets it is
  std::vector<Block> blocks_;
  int macroDepth_ = 0;
};

// Cuts the scene text into tokens, character by character, across the pieces a long line is
// read in: names, directives ("#" and a name), strings (their text without the quotes,
// which must close on their line), and each other character; comments (block comments
// nest) and numbers give none.
class Tokenizer {
 public:
  explicit Tokenizer(FactParser& parser) : parser_(parser) {}

  // The next piece of line `line`, which starts at byte `column` of it.
  void Piece(std::string_view text, std::uint64_t line, std::uint64_t column) {
    line_ = line;
    std::size_t i = 0;
    while (i < text.size() && !inLineComment_) {
      if (BetweenTokens()) {
        if (const std::size_t next = PassIdleText(text, i); next != i) {
          i = next;
          continue;
        }
        if (const std::size_t end = NameEnd(text, i); end != i && end < text.size()) {
          // A name the piece holds whole, not at its end where the next piece may go on.
          Name(text.substr(i, end - i), column + i, column + end);
          i = end;
          continue;
        }
      }
      Byte(text[i], column + i);
      ++i;
    }
    lineSize_ = column + text.size();
  }

  void LineEnd() {
    EndWord(lineSize_);
    lastSlash_ = lastStar_ = false;
    inLineComment_ = false;
    inString_ = false;  // a string that does not close on its line names no file
    lineSize_ = 0;
  }

 private:
  enum class Word : unsigned char { None, Name, Number };

  bool BetweenTokens() const {
    return word_ == Word::None && !lastSlash_ && commentDepth_ == 0 && !inString_;
  }

  // Past what can change nothing from `i` on: spaces; and while the parser is idle and no
  // directive is begun, numbers and the operators that open nothing.
  std::size_t PassIdleText(std::string_view text, std::size_t i) const {
    const bool idle = parser_.Idle() && !hash_;
    while (i < text.size()) {
      const char c = text[i];
      if (c == ' ' || c == '\t') {
        ++i;
      } else if (idle && ((c >= '0' && c <= '9') || c == '.')) {
        // A number (or a member) takes the name bytes after it, as Byte's does; one that
        // reaches the piece's end is left to Byte, as the next piece may go on with it.
        std::size_t end = i;
        while (end < text.size() && (IsNameByte(text[end]) || text[end] == '.')) ++end;
        if (end == text.size()) break;
        i = end;
      } else if (idle && IsIdleOperator(c)) {
        ++i;
      } else {
        break;
      }
    }
    return i;
  }

  static bool IsIdleOperator(char c) {
    return std::string_view(",<>+-*^!?:&|%").find(c) != std::string_view::npos;
  }

  static std::size_t NameEnd(std::string_view text, std::size_t i) {
    if (!IsNameStart(text[i])) return i;
    while (i < text.size() && IsNameByte(text[i])) ++i;
    return i;
  }

  void Name(std::string_view name, std::uint64_t begin, std::uint64_t end) {
    parser_.Token(hash_ ? TokenKind::Directive : TokenKind::Name, name, {line_, begin, end});
    hash_ = false;
  }

  void Byte(char c, std::uint64_t at) {
    if (inLineComment_) return;
    if (commentDepth_ > 0) return InBlockComment(c);
    if (inString_) return InString(c, at);
    if (word_ != Word::None) {
      if (IsNameByte(c) || (word_ == Word::Number && c == '.')) {
        if (word_ == Word::Name) wordText_.push_back(c);
        return;
      }
      EndWord(at);
    }
    if (lastSlash_ && (c == '/' || c == '*')) {
      lastSlash_ = false;
      if (c == '/') inLineComment_ = true;
      if (c == '*') commentDepth_ = 1;
      return;
    }
    if (lastSlash_) Other("/", at - 1);
    lastSlash_ = c == '/';
    if (lastSlash_) return;
    if (IsNameStart(c)) return BeginWord(Word::Name, c, at);
    // A number, or a member after a dot ("V.x"), which is no name of the scene's own.
    if ((c >= '0' && c <= '9') || c == '.') return BeginWord(Word::Number, c, at);
    if (c == '"') {
      inString_ = true;
      stringText_.clear();
      wordBegin_ = at + 1;
      return;
    }
    if (c == '#') {
      hash_ = true;
      return;
    }
    if (c == ' ' || c == '\t') return;
    hash_ = false;
    Other(std::string_view(&c, 1), at);
  }

  void InBlockComment(char c) {
    if (lastStar_ && c == '/') {
      --commentDepth_;
      lastStar_ = lastSlash_ = false;
      return;
    }
    if (lastSlash_ && c == '*') {
      ++commentDepth_;
      lastStar_ = lastSlash_ = false;
      return;
    }
    lastStar_ = c == '*';
    lastSlash_ = c == '/';
  }

  void InString(char c, std::uint64_t at) {
    if (escaped_) {
      escaped_ = false;
    } else if (c == '\\') {
      escaped_ = true;
    } else if (c == '"') {
      inString_ = false;
      parser_.Token(TokenKind::String, stringText_, {line_, wordBegin_, at});
      return;
    }
    stringText_.push_back(c);
  }

  void BeginWord(Word word, char c, std::uint64_t at) {
    word_ = word;
    wordBegin_ = at;
    wordText_.assign(1, c);
  }

  void EndWord(std::uint64_t end) {
    if (lastSlash_) {
      Other("/", end - 1);
      lastSlash_ = false;
    }
    if (word_ == Word::Name) {
      Name(wordText_, wordBegin_, end);
    } else if (word_ == Word::Number) {
      parser_.Token(TokenKind::Other, "0", {line_, wordBegin_, end});
    }
    if (word_ != Word::None) hash_ = false;
    word_ = Word::None;
  }

  void Other(std::string_view text, std::uint64_t at) {
    hash_ = false;
    parser_.Token(TokenKind::Other, text, {line_, at, at + 1});
  }

  FactParser& parser_;
  std::uint64_t line_ = 0;
  std::uint64_t lineSize_ = 0;
  Word word_ = Word::None;
  std::string wordText_;
  std::string stringText_;
  std::uint64_t wordBegin_ = 0;
  int commentDepth_ = 0;
  bool inLineComment_ = false;
  bool inString_ = false;
  bool escaped_ = false;
  bool lastSlash_ = false;
  bool lastStar_ = false;
  bool hash_ = false;
};

}  // namespace

SceneFacts ReadSceneFacts(const modVELMORA::HighlighterDefinition& definition,
                          const std::string& path, std::size_t batchBytes) {
  modFileIO::SceneReader reader(path, definition);
  std::string text;
  LineBuffer lines;
  for (;;) {
    SceneFacts facts;
    FactParser parser(definition, facts);
    Tokenizer tokens(parser);
    std::uint64_t line = 1;
    std::uint64_t column = 0;
    modFileIO::SceneReader::ReadResult result;
    while ((result = reader.ReadBatch(batchBytes, text, lines)) ==
           modFileIO::SceneReader::ReadResult::Lines) {
      for (std::size_t i = 0; i < lines.size(); ++i) {
        tokens.Piece(lines[i], line, column);
        if (i + 1 == lines.size() && lines.LastLineGoesOn()) {
          column += lines[i].size();
          continue;
        }
        tokens.LineEnd();
        ++line;
        column = 0;
      }
    }
    if (result == modFileIO::SceneReader::ReadResult::StartOver) continue;
    parser.SettleDefinition();
    facts.lines = line - 1 + (column > 0 ? 1 : 0);
    facts.bytes = reader.FileSize();
    return facts;
  }
}

}  // namespace convert
