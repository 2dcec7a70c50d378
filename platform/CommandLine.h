// What a command-line program gets from the system: its arguments as UTF-8 text, standard
// streams that write bytes as they are, and, on Windows, whose shells pass wildcards on
// unexpanded, the expansion of a name pattern.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The arguments after the program's name, from a program's UTF-8 `argv` (ProgramMain.h).
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Makes standard output and standard error write their bytes unchanged: on Windows they
// would turn every LF into CR LF, so a message would differ from system to system.
void WriteStandardStreamsUnchanged();

// kProgramExpandsWildcards: whether the program itself expands the wildcards of a file name
// argument, as on Windows, whose shells pass them on unexpanded. kFolderEnds: the characters
// a path's folder part may end with, on Windows a drive's colon too.
#ifdef _WIN32
inline constexpr bool kProgramExpandsWildcards = true;
inline constexpr std::string_view kFolderEnds = "\\/:";

// Every argument of a program that takes them as UTF-16 (wmain), its name included, as
// UTF-8 text, so that every name a user can type arrives whole.
std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv);
#else
inline constexpr bool kProgramExpandsWildcards = false;
inline constexpr std::string_view kFolderEnds = "/";
#endif

// True when the last part of the path `argument` holds a wildcard: "*" (any characters) or
// "?" (one character). A folder part is taken as it stands, as Windows shells take it
// (so "\\?\C:\scene.pov" holds none).
bool HasWildcards(std::string_view argument);

// The files that `pattern` names, sorted by code point: its last part matched against the
// names in the folder before it, ASCII letter case ignored as on Windows, and a final ".*"
// matching a name without an extension too ("*.*" matches every name); hidden and system
// files are left out, as `dir` leaves them out. Each is the pattern's folder part as given
// followed by the file's name; none when nothing matches or the folder cannot be read.
std::vector<std::string> ExpandWildcards(std::string_view pattern);

}  // namespace platform
