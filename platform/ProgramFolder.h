// The program folder: where the running executable lives, and so where the list
// files and the default stylesheet are kept. Tests point it at a folder of their own.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The folder of the running executable, as the system reports it (or the override). Raises
// 76, naming the program as it was started, when the system cannot report it.
std::string ProgramFolder();

// The program folder joined to `name` with the platform's separator.
std::string ProgramFilePath(std::string_view name);

// The path of an existing file in the program folder named `name`, whatever the letter
// case of its name: the exact name first, then any name differing only in ASCII case.
// When none exists, the exact path, so that a writer creates the file under that name.
std::string FindProgramFile(std::string_view name);

// Writes `lines` as the program folder's file `name`, as WriteTextFile does. The file is
// written only because it is missing, so a refusal (error 70) is the folder's: the error
// then names the program folder and says that it cannot be written, its number kept.
void WriteProgramFile(std::string_view name, const std::vector<std::string_view>& lines);

// Makes ProgramFolder() answer `folder` from now on; an empty text restores the real one.
void SetProgramFolder(std::string folder);

// The running executable's path as the system reports it; empty when the system cannot tell.
std::string ExecutablePath();

// The name the program was started by, where the system keeps it (empty elsewhere): what an
// error names when the program's own path is not known.
std::string ProgramNameAsStarted();

// The platform's path separator.
inline constexpr char kPathSeparator =
    static_cast<char>(std::filesystem::path::preferred_separator);

}  // namespace platform
