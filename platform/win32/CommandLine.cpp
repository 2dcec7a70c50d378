// The command line as Windows gives it: arguments in UTF-16, streams that would write CR LF,
// and consoles that show bytes in their own code page.
#include "platform/CommandLine.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <iostream>
#include <streambuf>
#include <string>

#include "platform/TextCodec.h"
#include "platform/win32/Console.h"

namespace platform {
namespace {

// A standard stream that goes to a console: its UTF-8 text is written as UTF-16 characters
// (WriteConsoleW), which the console shows whatever its code page; bytes in the console's
// code page would show every character beyond ASCII as others.
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) {}

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof()))
      text_.push_back(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* text, std::streamsize size) override {
    text_.append(text, static_cast<std::size_t>(size));
    return size;
  }
  // Writes the text gathered since the stream was last flushed: standard error is flushed
  // after each output, standard output when the program flushes it or ends.
  int sync() override {
    std::wstring wide;
    for (std::size_t pos = 0; pos < text_.size();) AppendUtf16(wide, NextCodePoint(text_, pos));
    text_.clear();
    for (std::size_t done = 0; done < wide.size();) {
      DWORD written = 0;
      if (!WriteConsoleW(console_, wide.data() + done, static_cast<DWORD>(wide.size() - done),
                         &written, nullptr) ||
          written == 0) {
        return -1;
      }
      done += written;
    }
    return 0;
  }

 private:
  static void AppendUtf16(std::wstring& wide, char32_t codePoint) {
    if (codePoint < 0x10000) {
      wide.push_back(static_cast<wchar_t>(codePoint));
    } else {
      wide.push_back(static_cast<wchar_t>(0xD800 + ((codePoint - 0x10000) >> 10)));
      wide.push_back(static_cast<wchar_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF)));
    }
  }

  HANDLE console_;
  std::string text_;
};

// Makes `stream`, whose C stream is `file`, write its text unchanged: to a console as
// characters, otherwise its bytes as they are. The console's buffer lives as long as the
// program.
void WriteUnchanged(std::ostream& stream, std::FILE* file, DWORD standardHandle) {
  if (const HANDLE console = ConsoleOf(standardHandle)) {
    stream.flush();
    stream.rdbuf(new ConsoleBuffer(console));
  } else {
    _setmode(_fileno(file), _O_BINARY);
  }
}

}  // namespace

HANDLE ConsoleOf(DWORD standardHandle) {
  const HANDLE handle = GetStdHandle(standardHandle);
  DWORD mode = 0;
  const bool isConsole =
      handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
  return isConsole ? handle : nullptr;
}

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
  WriteUnchanged(std::cout, stdout, STD_OUTPUT_HANDLE);
  WriteUnchanged(std::cerr, stderr, STD_ERROR_HANDLE);
}

}  // namespace platform
