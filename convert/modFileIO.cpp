#include "convert/modFileIO.h"

#include <new>
#include <string_view>
#include <utility>

#include "convert/PageWriter.h"
#include "platform/Error.h"
#include "platform/TextCodec.h"
#include "platform/TextOutputFile.h"

namespace modFileIO {

convert::LineBuffer strLines;

namespace {

// The line size below which lines count as short when room for a file's lines is set aside:
// room that no line takes is never touched, and costs nothing.
constexpr std::size_t kShortLineSize = 16;

std::string_view WithoutTrailingSpaces(std::string_view line) {
  std::size_t end = line.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1);
}

// The page file as a sink.
class PageFile final : public convert::PageSink {
 public:
  explicit PageFile(platform::TextOutputFile& file) : file_(file) {}
  void Write(std::string_view pageLines) override { file_.Write(pageLines); }

 private:
  platform::TextOutputFile& file_;
};

}  // namespace

convert::LineBuffer ReadLines(platform::TextStream& stream) {
  convert::LineBuffer lines;
  const std::string_view text = lines.KeepText(stream.ReadAll());
  // Room for as many lines as a scene of short lines has; a rare denser one just grows.
  lines.reserve(text.size() / kShortLineSize + 1);
  platform::LineReader reader(text);
  while (!reader.AtEnd()) lines.AddKeptLine(WithoutTrailingSpaces(reader.NextLine()));
  return lines;
}

void ReadSourceFile(std::string strSourcePath) {
  strLines.clear();
  try {
    // The file-system object holds no state: one of our own serves as well as the program's.
    platform::File file = platform::FileSystemObject().GetFile(strSourcePath);
    platform::TextStream stream =
        file.OpenAsTextStream(platform::kForReading, platform::kTristateUseDefault);
    // strLines is filled only once every line is in, so a failure leaves it empty.
    strLines = ReadLines(stream);
  } catch (const std::bad_alloc&) {
    platform::Raise(platform::ErrorNumber::OutOfMemory, std::move(strSourcePath));
  }
}

void WriteHTMLFile(std::string strTargetPath, std::string strStyleHref,
                   const convert::ConversionPolicy& policy) {
  try {
    platform::TextOutputFile page(strTargetPath);
    PageFile sink(page);
    convert::WritePage(strLines, strStyleHref, sink, policy);
    page.Commit();
  } catch (const std::bad_alloc&) {
    platform::Raise(platform::ErrorNumber::OutOfMemory, std::move(strTargetPath));
  }
}

}  // namespace modFileIO
