// What a command-line program gets from the system: its arguments as UTF-8 text, standard
// streams that write bytes as they are, and, on Windows, whose shells pass wildcards on
// unexpanded, the expansion of a name pattern.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The arguments after the program's name, as UTF-8 text. On Windows a program takes them
// as UTF-16 (wmain), so that every name a user can type arrives whole.
std::vector<std::string> ProgramArguments(int argc, char** argv);
#ifdef _WIN32
std::vector<std::string> ProgramArguments(int argc, wchar_t** argv);
#endif

// Makes standard output and standard error write their bytes unchanged: on Windows they
// would turn every LF into CR LF, so a message would differ from system to system.
void WriteStandardStreamsUnchanged();

// True where the program itself expands the wildcards of a file name argument.
inline constexpr bool kProgramExpandsWildcards =
#ifdef _WIN32
    true;
#else
    false;
#endif

// True when the last part of the path `argument` holds a wildcard: "*" (any characters) or
// "?" (one character). A folder part is taken as it stands, as Windows shells take it
// (so "\\?\C:\scene.pov" holds none).
bool HasWildcards(std::string_view argument);

// The files that `pattern` names, sorted by code point: its last part matched against the
// names in the folder before it, ASCII letter case ignored as on Windows. Each is the
// pattern's folder part as given followed by the file's name; none when nothing matches or
// the folder cannot be read.
std::vector<std::string> ExpandWildcards(std::string_view pattern);

}  // namespace platform
