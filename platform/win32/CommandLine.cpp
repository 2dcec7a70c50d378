// The command line as Windows gives it: arguments in UTF-16, streams that would write CR LF.
#include "platform/CommandLine.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>

#include "platform/TextCodec.h"

namespace platform {

std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) {
    // Read as the text of a UTF-16 file, so that a lone surrogate becomes U+FFFD.
    std::string bytes = "\xFF\xFE";
    bytes.append(reinterpret_cast<const char*>(argv[i]), std::wcslen(argv[i]) * sizeof(wchar_t));
    args.push_back(DecodeToUtf8(bytes, TextEncoding::Utf16LE));
  }
  return args;
}

void WriteStandardStreamsUnchanged() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace platform
