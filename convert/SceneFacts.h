// What a scene file declares, includes and uses, read once through for a site: the names it
// gives a value (#declare, #local, #macro and a macro's parameters), the files it includes,
// and every other name that is no keyword where it stands, in the order of the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "convert/modVELMORA.h"

namespace convert {

// Where a name, or an included file's name, stands: bytes [begin, end) of line `line`
// (counted from 1).
struct TextSpot {
  std::uint64_t line = 0;
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

enum class FactKind : unsigned char {
  Declare,     // #declare NAME, anywhere; or #local NAME outside any macro of the file read
               // on its own, which it is not when the file is included
  FileLocal,   // #local NAME outside a macro: seen by the rest of its own file alone
  Macro,       // #macro NAME
  MacroLocal,  // #local NAME inside a macro: seen by the rest of that macro alone
  Parameter,   // a parameter of the macro begun last
  MacroEnd,    // the #end of a macro: its parameters and locals are gone
  Undef,       // #undef NAME
  Use,         // NAME where it is used
  Include,     // #include "NAME": `name` is the file name as written, `spot` its text
};

inline constexpr std::size_t kNoScene = std::numeric_limits<std::size_t>::max();

struct SceneFact {
  FactKind kind = FactKind::Use;
  std::string name;
  TextSpot spot;
  bool object = false;           // a #declare whose value is an object, outside any macro
  std::size_t scene = kNoScene;  // for an include, the scene of the site it names
};

struct SceneFacts {
  std::vector<SceneFact> facts;
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;  // the size of the file
};

// Reads the scene `path` as a conversion reads it (modFileIO::SceneReader, `batchBytes` at a
// time), its words told from keywords by `definition`. Raises what reading it raises.
SceneFacts ReadSceneFacts(const modVELMORA::HighlighterDefinition& definition,
                          const std::string& path, std::size_t batchBytes);

}  // namespace convert
