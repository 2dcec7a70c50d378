// What a command-line program gets from the system: its arguments as UTF-8 text, standard
// streams that write text as it is, and, on Windows, whose shells pass wildcards on
// unexpanded, the expansion of a name pattern.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The arguments after the program's name, from a program's UTF-8 `argv` (ProgramMain.h).
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Makes standard output and standard error (std::cout, std::cerr) write their text
// unchanged: to a file or a pipe its UTF-8 bytes as they are, where Windows would turn every
// LF into CR LF, so that a message is the same bytes on every system; to a Windows console
// its characters, which bytes in the console's code page would garble.
void WriteStandardStreamsUnchanged();

// kProgramExpandsWildcards: whether the program itself expands the wildcards of a file name
// argument, as on Windows, whose shells pass them on unexpanded. kFolderEnds: the characters
// a path's folder part may end with, on Windows a drive's colon too. kSystemHelpOption: the
// argument that asks for a program's help the system's own way, "/?" on Windows, where
// "--help" works too. kWindowProgramsHaveStandardStreams: whether a program with a window
// has standard streams that a person sees; a Windows program of the graphical subsystem has
// none, so its texts go in a box.
#ifdef _WIN32
inline constexpr bool kProgramExpandsWildcards = true;
inline constexpr std::string_view kFolderEnds = "\\/:";
inline constexpr std::string_view kSystemHelpOption = "/?";
inline constexpr bool kWindowProgramsHaveStandardStreams = false;

// Every argument of a program that takes them as UTF-16 (wmain), its name included, as
// UTF-8 text, so that every name a user can type arrives whole.
std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv);
#else
inline constexpr bool kProgramExpandsWildcards = false;
inline constexpr std::string_view kFolderEnds = "/";
inline constexpr std::string_view kSystemHelpOption = "--help";
inline constexpr bool kWindowProgramsHaveStandardStreams = true;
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
