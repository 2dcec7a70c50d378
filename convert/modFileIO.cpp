#include "convert/modFileIO.h"

#include <array>
#include <new>
#include <span>
#include <string>
#include <utility>

#include "convert/modConstants.h"
#include "platform/Error.h"
#include "platform/TextCodec.h"
#include "platform/TextOutputFile.h"
#include "shell/modMain.h"

namespace modFileIO {

std::vector<std::string> strLines;

namespace {

constexpr std::string_view kPrologue[] = {
    R"(<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN")",
    R"("http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">)",
    "<html>",
    "<head>",
    R"(<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1">)",
};
constexpr std::string_view kLinkStart = R"(<link rel="stylesheet" href=")";
constexpr std::string_view kLinkEnd = R"(" type="text/css">)";
constexpr std::string_view kHeadEnd[] = {"<title>Title</title>", "</head>", "<body>", "<pre>"};
constexpr std::string_view kEpilogue[] = {"</pre>", "</body>", "</html>"};

std::string_view WithoutTrailingSpaces(std::string_view line) {
  std::size_t end = line.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1);
}

// What a byte of a highlighted line that is not plain ASCII becomes in the page: an entity,
// a tag, or (for the lead byte of a character beyond ASCII) the empty text, which says the
// character is to be encoded.
constexpr std::array<std::string_view, 256> kPageReplacements = [] {
  std::array<std::string_view, 256> table{};
  for (std::size_t b = 0; b < table.size(); ++b)
    table[b] = modConstants::TagForMark(static_cast<char>(b));
  table['&'] = "&amp;";
  table['<'] = "&lt;";
  table['>'] = "&gt;";
  return table;
}();

// The bytes that stand for themselves in the page; kept apart from the replacements so that
// the scan over plain text reads a small table.
constexpr std::array<bool, 256> kPlainPageBytes = [] {
  std::array<bool, 256> table{};
  for (std::size_t b = 0; b < 0x80; ++b) table[b] = kPageReplacements[b].empty();
  return table;
}();

void AppendCodePoint(std::string& out, char32_t codePoint) {
  if (auto byte = platform::EncodeWindows1252(codePoint)) {
    out += static_cast<char>(*byte);
    return;
  }
  out += "&#";
  out += std::to_string(static_cast<std::uint32_t>(codePoint));
  out += ';';
}

// The style reference goes into the page as typed, only re-encoded for the page's code page.
void AppendUnescaped(std::string& out, std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      out += text[pos++];
    } else {
      AppendCodePoint(out, platform::NextCodePoint(text, pos));
    }
  }
}

void WriteLines(PageSink& sink, std::span<const std::string_view> lines) {
  for (std::string_view line : lines) {
    sink.Text().append(line);
    sink.EndLine();
  }
}

// The page file as a sink: lines go straight into the file's buffer.
class PageFile final : public PageSink {
 public:
  explicit PageFile(platform::TextOutputFile& file) : file_(file) {}
  std::string& Text() override { return file_.LineBuffer(); }
  void EndLine() override { file_.EndLine(); }

 private:
  platform::TextOutputFile& file_;
};

}  // namespace

void ReadLines(platform::TextStream& stream) {
  std::vector<std::string> lines;
  while (!stream.AtEndOfStream()) {
    std::string line = stream.ReadLine();
    line.resize(WithoutTrailingSpaces(line).size());
    lines.push_back(std::move(line));
  }
  strLines = std::move(lines);
}

void ReadSourceFile(std::string strSourcePath) {
  strLines.clear();
  try {
    platform::File file = modMain::objFSO->GetFile(strSourcePath);
    platform::TextStream stream =
        file.OpenAsTextStream(platform::kForReading, platform::kTristateUseDefault);
    ReadLines(stream);
  } catch (const std::bad_alloc&) {
    strLines = {};
    platform::Raise(platform::ErrorNumber::OutOfMemory, std::move(strSourcePath));
  }
}

void AppendPageLine(std::string& out, std::string_view highlightedLine) {
  const auto byteAt = [&](std::size_t pos) {
    return static_cast<unsigned char>(highlightedLine[pos]);
  };
  std::size_t pos = 0;
  while (pos < highlightedLine.size()) {
    std::size_t runEnd = pos;
    while (runEnd < highlightedLine.size() && kPlainPageBytes[byteAt(runEnd)]) ++runEnd;
    out.append(highlightedLine, pos, runEnd - pos);
    pos = runEnd;
    if (pos == highlightedLine.size()) break;
    if (std::string_view replacement = kPageReplacements[byteAt(pos)]; !replacement.empty()) {
      out += replacement;
      ++pos;
    } else {
      AppendCodePoint(out, platform::NextCodePoint(highlightedLine, pos));
    }
  }
}

void WritePage(const std::vector<std::string>& lines, std::string_view styleHref, PageSink& sink) {
  WriteLines(sink, kPrologue);
  if (!styleHref.empty()) {
    std::string& link = sink.Text();
    link.append(kLinkStart);
    AppendUnescaped(link, styleHref);
    link.append(kLinkEnd);
    sink.EndLine();
  }
  WriteLines(sink, kHeadEnd);
  for (const std::string& line : lines) {
    AppendPageLine(sink.Text(), line);
    sink.EndLine();
  }
  WriteLines(sink, kEpilogue);
}

void WriteHTMLFile(std::string strTargetPath, std::string strStyleHref) {
  try {
    platform::TextOutputFile page(strTargetPath);
    PageFile sink(page);
    WritePage(strLines, strStyleHref, sink);
    page.Commit();
  } catch (const std::bad_alloc&) {
    platform::Raise(platform::ErrorNumber::OutOfMemory, std::move(strTargetPath));
  }
}

}  // namespace modFileIO
