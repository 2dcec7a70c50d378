#include "testsupport/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "convert/PageWriter.h"
#include "convert/modConstants.h"
#include "platform/FileSystemObject.h"
#include "platform/ProgramFolder.h"
#include "platform/TextCodec.h"
#include "platform/TextOutputFile.h"
#include "wordlists/modKeywords.h"
#include "wordlists/modOperators.h"

namespace testsupport {

TempFolder::TempFolder() {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  for (;;) {
    auto name = "velmora-test-" + std::to_string(random()) + "-" + std::to_string(counter++);
    path_ = std::filesystem::temp_directory_path() / name;
    if (std::filesystem::create_directory(path_)) return;
  }
}

TempFolder::~TempFolder() {
  std::error_code error;
  // Tests may leave read-only files or folders behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, error);
  std::filesystem::remove_all(path_, error);
}

std::string TempFolder::File(std::string_view name) const { return (path_ / name).string(); }

ProgramFolderScope::ProgramFolderScope() { platform::SetProgramFolder(folder_.Path().string()); }

ProgramFolderScope::~ProgramFolderScope() { platform::SetProgramFolder({}); }

TemporaryFileWayScope::TemporaryFileWayScope(bool named) {
#ifndef _WIN32
  if (named) setenv(platform::kNamedTemporaryFilesSetting, "1", 1);
#else
  if (named) _putenv_s(platform::kNamedTemporaryFilesSetting, "1");
#endif
}

TemporaryFileWayScope::~TemporaryFileWayScope() {
#ifndef _WIN32
  unsetenv(platform::kNamedTemporaryFilesSetting);
#else
  _putenv_s(platform::kNamedTemporaryFilesSetting, "");
#endif
}

platform::FileIdentity IdentityOf(const std::filesystem::path& path) {
  return *platform::TextFileReader(path.string()).Identity();
}

#ifndef _WIN32
std::vector<std::filesystem::path> FilesBeingWritten(const std::filesystem::path& folder, int pid) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::error_code error;
  const fs::path openFiles =
      fs::path("/proc") / (pid == 0 ? std::string("self") : std::to_string(pid)) / "fd";
  // The system shows an unnamed file as "FOLDER/#INODE (deleted)".
  const std::string unnamedPrefix = folder.string() + "/#";
  for (fs::directory_iterator entry(openFiles, error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code linkError;
    const std::string target = fs::read_symlink(entry->path(), linkError).string();
    if (!linkError && target.starts_with(unnamedPrefix) && target.ends_with(" (deleted)")) {
      files.push_back(entry->path());
    }
  }
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().filename().string().starts_with(".velmora-")) files.push_back(entry->path());
  }
  return files;
}
#endif

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> FileNames(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void LoadDefaultLists() {
  ProgramFolderScope scope;
  modKeywords::LoadKeywords();
  modOperators::LoadOperators();
}

std::string ShowMarks(std::string_view highlighted) {
  std::string shown;
  for (char c : highlighted) {
    switch (c) {
      case modConstants::kKeywordOpener: shown += "⟨K⟩"; break;
      case modConstants::kCommentOpener: shown += "⟨C⟩"; break;
      case modConstants::kStringOpener: shown += "⟨S⟩"; break;
      case modConstants::kBraceOpener: shown += "⟨B⟩"; break;
      case modConstants::kOperatorOpener: shown += "⟨O⟩"; break;
      case modConstants::kCloser: shown += "⟨/⟩"; break;
      default: shown += c;
    }
  }
  return shown;
}

std::string PageLinesOf(const convert::LineBuffer& highlighted) {
  std::string text(convert::PageTextBound(highlighted), '\0');
  text.resize(
      static_cast<std::size_t>(convert::WritePageLines(highlighted, text.data()) - text.data()));
  return text;
}

std::vector<std::string> PageLines(std::string_view page) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < page.size()) {
    std::size_t end = page.find("\r\n", start);
    if (end == std::string_view::npos) end = page.size();
    lines.emplace_back(page.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

namespace {

// One page line back to the text it shows.
std::string ShownText(std::string_view line) {
  std::string text;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '<') {
      i = line.find('>', i);
      if (i == std::string_view::npos) throw std::runtime_error("unclosed tag");
    } else if (c == '&') {
      std::size_t end = line.find(';', i);
      if (end == std::string_view::npos) throw std::runtime_error("unclosed entity");
      std::string_view entity = line.substr(i + 1, end - i - 1);
      if (entity == "lt") text += '<';
      else if (entity == "gt") text += '>';
      else if (entity == "amp") text += '&';
      else if (entity.size() > 1 && entity[0] == '#')
        platform::AppendUtf8(text, static_cast<char32_t>(std::stoul(std::string(entity.substr(1)))));
      else throw std::runtime_error("unknown entity " + std::string(entity));
      i = end;
    } else {
      platform::AppendUtf8(text, platform::DecodeWindows1252(static_cast<unsigned char>(c)));
    }
  }
  return text;
}

}  // namespace

std::vector<std::string> PageText(std::string_view page) {
  std::vector<std::string> lines = PageLines(page);
  auto pre = std::find(lines.begin(), lines.end(), "<pre>");
  auto preEnd = std::find(pre, lines.end(), "</pre>");
  if (pre == lines.end() || preEnd == lines.end()) throw std::runtime_error("no pre element");
  std::vector<std::string> text;
  for (auto it = pre + 1; it != preEnd; ++it) text.push_back(ShownText(*it));
  return text;
}

std::vector<std::string> SceneLines(std::string_view bytes) {
  platform::TextStream stream{std::string(bytes)};
  std::vector<std::string> lines;
  while (!stream.AtEndOfStream()) {
    std::string line = stream.ReadLine();
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(std::move(line));
  }
  return lines;
}

std::optional<platform::Error> ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const platform::Error& error) {
    return error;
  }
  return std::nullopt;
}

int ErrorNumberOf(const std::function<void()>& action) {
  std::optional<platform::Error> error = ErrorOf(action);
  return error ? error->Number() : 0;
}

bool RunningAsRoot() {
#ifdef _WIN32
  return false;
#else
  return geteuid() == 0;
#endif
}

}  // namespace testsupport
