// Paths as the program keeps them: UTF-8 text, on every system. These turn that text into
// the system's own path and back, and open files by it, so that any name a user can give
// works: on Windows the name reaches the system as UTF-16, never through a code page.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/FileIdentity.h"

namespace platform {

// The path named by the UTF-8 text `utf8`, as the program hands it to the system. On
// Windows, where a name is UTF-16, text that is not valid UTF-8 names no file: error 52; a
// drive-relative path (C:a.pov) is made absolute against that drive's current folder, and a
// path whose absolute form is too long for the system's ordinary names becomes that form
// with the \\?\ prefix, both as the system resolves them.
std::filesystem::path PathOf(std::string_view utf8);

// The path that the text `utf8` spells, read by the system's lexical rules and nothing
// resolved, for taking it apart as text; 52 as PathOf.
std::filesystem::path LexicalPathOf(std::string_view utf8);

// The UTF-8 text of `path`; on Windows without the \\?\ prefix that PathOf gives a long
// path, so that the prefix never reaches a message.
std::string Utf8Of(const std::filesystem::path& path);

// The file at `utf8Path` opened for reading bytes: the file, or nullptr with errno set
// (EISDIR for a folder; error 52 as PathOf). On Windows others may still rename or remove
// it meanwhile, as on other systems.
std::FILE* OpenForReading(std::string_view utf8Path);

// Moves the read position of `file` to byte `offset`, however large the file; false with
// errno set when it cannot be moved.
bool SeekTo(std::FILE* file, std::uint64_t offset);

// What the system tells of an open file.
struct OpenFileStatus {
  bool regular = false;  // a regular file, not a folder, a device, a FIFO or a socket
  bool folder = false;
  std::uint64_t size = 0;
  std::optional<FileIdentity> identity;
};

// The status of the open `file`; nothing, with errno set, when the system cannot tell.
std::optional<OpenFileStatus> StatusOfOpenFile(std::FILE* file);

// The status of the file at `path`, as std::filesystem::status gives it, but for a device
// that its folder does not show as an entry (on Windows NUL or CON, which it answers in every
// folder): a character device.
std::filesystem::file_status FileStatusOf(const std::filesystem::path& path,
                                          std::error_code& error);

// Which file is at `path` (links followed), the same for every name of the file (on
// Windows its volume's serial number and its index there); nothing when there is none or it
// cannot be opened.
std::optional<FileIdentity> IdentityOfFile(const std::filesystem::path& path);

// Where a file written at `utf8Path` lands: every link on the way followed, of its folders
// and of the file itself (a dangling link to the file it would create), the rest of the path
// as written, absolute and without "." and "..". Nothing is written or raised: a link that
// cannot be read, or more links than the system follows, leave the path where it stops.
std::string WrittenPathOf(std::string_view utf8Path);

// `utf8Path` as the file system compares names, for telling apart paths of files that do
// not exist yet: on Windows, whose names ignore letter case, every letter upper-cased as the
// system does (ordinal, whatever the locale); elsewhere as it stands.
std::string ComparablePath(std::string_view utf8Path);

// Whether the program may make new files in the existing folder `utf8Path`.
bool FolderTakesNewFiles(std::string_view utf8Path);

#ifdef _WIN32
// Whether `path` names a device such as NUL or CON, which Windows answers in every folder
// without showing it as an entry there.
bool IsDevice(const std::filesystem::path& path);
#endif

// What the text of a path says, read as the system reads it (on Windows either slash, and a
// drive or share before the folders): no file is looked at. Each raises 52 as PathOf does.

// `path` made absolute against the current folder (on Windows a drive-relative one against
// its drive's), without "." and ".."; as given when the system cannot tell.
std::string AbsolutePathOf(std::string_view path);

// `path` with its last name as the system resolves it: on Windows without the trailing dots
// and spaces that it drops ("a.pov. " opens a.pov); elsewhere as given.
std::string ResolvedNameOf(std::string_view path);

// `name` within the folder `folder`: joined by the system's separator unless `folder` ends in
// one (or is empty, or a drive alone); an absolute `name` stands alone.
std::string JoinPath(std::string_view folder, std::string_view name);

// `path` without its "." names, each ".." taken with the name before it, and the system's
// separator throughout: "sub/x/../c.pov" becomes "sub/c.pov", "a/.." becomes ".", and the
// empty text stays empty.
std::string NormalPath(std::string_view path);

// The folder of `path`: "a/b" for "a/b/c.pov"; empty for a bare name.
std::string FolderOfPath(std::string_view path);

// The last name in `path`, a trailing separator ignored: "b" for "/a/b/" and for "/a/b";
// empty for a root.
std::string LastNameOf(std::string_view path);

// The extension of the last name in `path`, from its last "." on: ".pov" for "a.b.pov";
// empty for a name without one, and for a name whose only "." leads it (".pov").
std::string ExtensionOf(std::string_view path);

// Whether `path` is relative and, its ".." names taken, stays below the folder it starts
// from: true for "a/../b", false for "../b" and "/b".
bool StaysBelowItsStart(std::string_view path);

}  // namespace platform
