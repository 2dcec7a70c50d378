/*
 * Checks, on byte strings and on real files, how text is decoded and split into lines and which
 * error each path that cannot be read raises. The TextStreamTest cases hand raw bytes straight to
 * a stream; the rest share a fixture that lays out a scene file, a folder and links in a temporary
 * folder, and go either through GetFile and OpenAsTextStream or through a TextFileReader piece by
 * piece. Reader tests settle the encoding, if at all, before the first piece, then read until a
 * piece is no longer Text. What a platform or user cannot show (links, permission bits, the
 * process table) is skipped.
 */
#include "platform/FileSystemObject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"
#include "platform/Path.h"
#include "testsupport/TestSupport.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
namespace number = platform::ErrorNumber;
using testsupport::ErrorNumberOf;
using namespace std::literals;
using Lines = std::vector<std::string>;

// Every line of a stream, read the way every caller reads one.
Lines ReadAll(platform::TextStream& stream) {
  // The end is asked for before each line, so an empty text gives no line at all, while "a\r\nb"
  // gives two although nothing ends the second.
  Lines lines;
  while (!stream.AtEndOfStream()) lines.push_back(stream.ReadLine());
  return lines;
}

// A signature alone counts as an empty file, but a lone line end makes one empty line. In the
// Windows-1252 case \xE9 is followed by \r, which cannot continue a UTF-8 character, so the whole
// text changes encoding and \x80 becomes the euro sign. The UTF-16 cases are string views with
// their length, since their zero bytes would end a plain C string.
TEST(TextStreamTest, DecodesAndSplitsTheBytesOfAFile) {
  const struct {
    std::string_view bytes;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"\xEF\xBB\xBF", {}},
      {"\r\n", {""}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"\xEF\xBB\xBFsphere\n}\n", {"sphere", "}"}},
      {"\xEF\xBB\xBF\r\nx", {"", "x"}},
      {"caf\xC3\xA9\r", {"caf\xC3\xA9"}},
      {"caf\xE9\r\n\x80", {"caf\xC3\xA9", "\xE2\x82\xAC"}},
      {"\xFF\xFEx\0\r\0\n\0y\0"sv, {"x", "y"}},
      {"\xFE\xFF\0a\0\r\0b"sv, {"a", "b"}},
  };
  for (const auto& c : cases) {
    platform::TextStream stream{std::string(c.bytes)};
    EXPECT_EQ(ReadAll(stream), c.lines) << testing::PrintToString(std::string(c.bytes));
  }
}

// A text with one kind of line end only must not be searched to its end for the other kind
// at every line: that made a large scene take minutes. Read in one pass, these lines take a
// tenth of a second; searched again at each line, ten seconds.
TEST(TextStreamTest, ManyLinesWithOneKindOfLineEndAreReadInOnePass) {
  // Each line is eight characters and its end, so each text is 3.6 million bytes long.
  constexpr std::size_t kLines = 400000;
  for (std::string_view lineEnd : {"\n", "\r"}) {
    std::string bytes;
    for (std::size_t i = 0; i < kLines; ++i) bytes.append("<1,2,3>,").append(lineEnd);
    // The clock starts once the bytes are built, so only the copy, the decoding and the reading
    // are timed.
    const std::clock_t start = std::clock();
    platform::TextStream stream{bytes};
    const Lines lines = ReadAll(stream);
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    // Stops the test on a wrong count, since back() on an empty vector is undefined.
    ASSERT_EQ(lines.size(), kLines) << testing::PrintToString(std::string(lineEnd));
    EXPECT_EQ(lines.back(), "<1,2,3>,");
    EXPECT_LT(seconds, 5.0) << testing::PrintToString(std::string(lineEnd));
  }
}

// Both kinds of move are made in turn, each after one line was read, so the reader must carry its
// place over to text at a new address. In the second case the offset past the signature has to
// travel too: without it the place would be counted from the wrong byte.
TEST(TextStreamTest, AMovedStreamGoesOnWhereItStood) {
  // Short text lives inside the string object itself, so a move must not lose the place.
  std::string longFirstLine(500, 'x');
  // With over 500 characters this text lies on the heap, unlike the two short cases.
  longFirstLine += "\na\nb";
  const struct {
    std::string bytes;
    std::string second;
    Lines rest;
  } cases[] = {
      {"a\nb\nc", "b", {"c"}},
      {"\xEF\xBB\xBFx\ny\nz", "y", {"z"}},
      {longFirstLine, "a", {"b"}},
  };
  for (const auto& c : cases) {
    platform::TextStream first{c.bytes};
    first.ReadLine();
    platform::TextStream second = std::move(first);
    EXPECT_EQ(second.ReadLine(), c.second) << c.bytes;
    // A stream that exists already is moved into by operator=, which the line above, a
    // construction, does not reach.
    platform::TextStream third{""};
    third = std::move(second);
    EXPECT_EQ(ReadAll(third), c.rest) << c.bytes;
  }
}

// Each test gets a fresh fixture, so one may delete scene.pov or lock the folder without
// disturbing the next.
class FileSystemObjectTest : public testing::Test {
 protected:
  FileSystemObjectTest() {
    testsupport::WriteBytes(folder_.File("scene.pov"), "sphere\r\n");
    fs::create_directory(folder_.File("folder"));
    // The links come last because this return leaves them out; tests ask NoSuchLink before using
    // one.
    if (testsupport::kOnWindows) return;  // testsupport::kNoSymbolicLinksUnderWine
    fs::create_symlink(folder_.File("scene.pov"), folder_.File("link-to-file"));
    fs::create_symlink(folder_.File("folder"), folder_.File("link-to-folder"));
    // A symbolic link may be made to a target that does not exist, and this one's never does.
    fs::create_symlink(folder_.File("missing.pov"), folder_.File("dangling"));
  }

  // True for a symbolic link of the fixture where none could be made.
  bool NoSuchLink(const std::string& path) const {
    // Only these three names are let off, and only on Windows; elsewhere every link is still
    // checked.
    return testsupport::kOnWindows &&
           (path == folder_.File("link-to-file") || path == folder_.File("link-to-folder") ||
            path == folder_.File("dangling"));
  }

  // Members are built before the constructor's body, which already writes into this folder.
  testsupport::TempFolder folder_;
  platform::FileSystemObject fso_;
};

// Links are followed, so each answers as its target does. The path with a NUL would name the
// existing scene.pov if it were cut there, so it must be refused as a whole.
TEST_F(FileSystemObjectTest, FileExistsOnlyForRegularFiles) {
  const struct {
    std::string path;
    bool exists;
  } cases[] = {
      {folder_.File("scene.pov"), true},
      {folder_.File("link-to-file"), true},
      {folder_.File("missing.pov"), false},
      {folder_.File("folder"), false},
      {folder_.File("link-to-folder"), false},
      {folder_.File("dangling"), false},
      {folder_.File("scene.pov/inner"), false},
      {"", false},
      {folder_.File("scene.pov") + '\0' + "junk", false},
  };
  for (const auto& c : cases) {
    if (NoSuchLink(c.path)) continue;
    EXPECT_EQ(fso_.FileExists(c.path), c.exists) << c.path;
  }
}

TEST_F(FileSystemObjectTest, GetFileNamesOnlyAnExistingFile) {
  EXPECT_EQ(fso_.GetFile(folder_.File("scene.pov")).Path(), folder_.File("scene.pov"));
  if (!NoSuchLink(folder_.File("link-to-file"))) {
    // The path is kept as it was given: the link's own name, not that of its target.
    EXPECT_EQ(fso_.GetFile(folder_.File("link-to-file")).Path(), folder_.File("link-to-file"));
  }

  const std::string notFound(platform::DescriptionOf(number::FileNotFound));
  // All of these raise the same number; only the description tells a missing file from a folder or
  // a device.
  std::vector<std::pair<std::string, std::string>> noFile = {
      {folder_.File("missing.pov"), notFound},
      {folder_.File("folder"), "Path is a folder"},
      {folder_.File("link-to-folder"), "Path is a folder"},
      {folder_.File("dangling"), notFound},
      {folder_.File("scene.pov/inner"), notFound},
      {"", notFound},
  };
#ifndef _WIN32
  // Opening a FIFO for reading waits for a writer, and there is none here. GetFile only asks for
  // the status, so it answers at once.
  ASSERT_EQ(mkfifo(folder_.File("fifo").c_str(), 0600), 0);
  noFile.emplace_back(folder_.File("fifo"), "Not a regular file");
  noFile.emplace_back("/dev/null", "Not a regular file");
  const std::string socketPath = folder_.File("socket");
  int listening = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The copy below writes no terminator. The address starts as zeros, so a path strictly shorter
  // than the array leaves at least one zero behind it.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  // Binding is what creates the socket's file; nothing needs to connect to it.
  ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  noFile.emplace_back(socketPath, "Not a regular file");
#endif
  // Kept out of the table because it raises another number, 52 instead of 53.
  EXPECT_EQ(ErrorNumberOf([&] { fso_.GetFile(folder_.File("scene.pov") + '\0' + "junk"); }),
            number::BadFileNameOrNumber);
  for (const auto& [path, description] : noFile) {
    // The lambda captures this plain reference, as not every compiler lets one capture a
    // structured binding.
    const std::string& given = path;
    if (NoSuchLink(given)) continue;
    auto error = testsupport::ErrorOf([&] { fso_.GetFile(given); });
    ASSERT_TRUE(error) << "no error for " << path;
    EXPECT_EQ(error->Number(), number::FileNotFound) << path;
    EXPECT_EQ(error->Description(), description) << path;
    EXPECT_EQ(error->Source(), path);
  }
#ifndef _WIN32
  close(listening);
#endif
}

TEST_F(FileSystemObjectTest, AReaderKnowsTheFileItOpenedWhateverItsSpelling) {
  fs::create_hard_link(folder_.File("scene.pov"), folder_.File("hard link.pov"));
  // The same bytes as scene.pov, so equal contents must not make equal identities.
  testsupport::WriteBytes(folder_.File("other.pov"), "sphere\r\n");
  // The return type is deduced without the reference, so the identity is copied out before the
  // temporary reader is destroyed.
  auto identityOf = [&](const std::string& path) {
    return platform::TextFileReader(path).Identity();
  };
  const auto scene = identityOf(folder_.File("scene.pov"));
  // Two empty optionals compare equal, so without this check the loop could pass with no identity
  // at all.
  ASSERT_TRUE(scene.has_value());
  for (const char* spelling : {"link-to-file", "hard link.pov", "folder/../scene.pov"}) {
    if (NoSuchLink(folder_.File(spelling))) continue;
    EXPECT_EQ(identityOf(folder_.File(spelling)), scene) << spelling;
  }
  EXPECT_NE(identityOf(folder_.File("other.pov")), scene);
}

// The reader is built without GetFile, so the refusal has to come from its own constructor: from
// the status of the open file or, for a folder on Windows, from the failed open.
TEST_F(FileSystemObjectTest, AReaderRefusesWhatIsNoLongerAFile) {
  // The path was checked and then swapped for a folder or a device.
  const struct {
    std::string path;
    std::string description;
  } cases[] = {{folder_.File("folder"), "Path is a folder"},
               {testsupport::kNullDevice, "Not a regular file"}};
  for (const auto& c : cases) {
    auto error = testsupport::ErrorOf([&] { platform::TextFileReader reader(c.path); });
    ASSERT_TRUE(error) << c.path;
    EXPECT_EQ(error->Number(), number::FileNotFound) << c.path;
    EXPECT_EQ(error->Description(), c.description) << c.path;
  }
}

// A status that cannot be read is not the same as a missing file, so this must be 70 and not 53.
// The inner file is written first, as nothing can be created in the folder once its permissions
// are gone.
TEST_F(FileSystemObjectTest, GetFileInAFolderThatMayNotBeSearchedIsDenied) {
  if (testsupport::kOnWindows) GTEST_SKIP() << testsupport::kNoPermissionBitsOnWindows;
  if (testsupport::RunningAsRoot()) GTEST_SKIP() << "root searches every folder";
  testsupport::WriteBytes(folder_.File("folder/inner.pov"), "x");
  fs::permissions(folder_.File("folder"), fs::perms::none);
  EXPECT_EQ(ErrorNumberOf([&] { fso_.GetFile(folder_.File("folder/inner.pov")); }),
            number::PermissionDenied);
}

// What is appended while the file is read is not read: the page shows the scene as it was
// when the conversion began, however long it takes.
TEST_F(FileSystemObjectTest, TextFileReaderReadsWhatTheFileHeldWhenItWasOpened) {
  const std::string path = folder_.File("growing.pov");
  testsupport::WriteBytes(path, "caf\xC3\xA9\r\n");
  platform::TextFileReader reader(path);
  std::string text;
  // A first piece is at least four bytes whatever is asked, so this reads "caf\xC3", hands out
  // "caf" and holds \xC3 back. Three of the seven bytes are left, and later reads stop there.
  ASSERT_EQ(reader.ReadPiece(2, text), platform::TextFileReader::Piece::Text);
  {
    // The block closes the stream, so the added bytes are in the file before the reading goes on.
    std::ofstream more(path, std::ios::binary | std::ios::app);
    more << "box { 0, 1 }\r\n";
  }
  while (reader.ReadPiece(2, text) == platform::TextFileReader::Piece::Text) {
  }
  EXPECT_EQ(text, "caf\xC3\xA9\r\n");
}

// Read ahead, a file that is no UTF-8 however far in is read as Windows-1252 from its first
// piece, and one that is UTF-8 as UTF-8, its characters cut by the pieces read ahead or not;
// a file larger than the bound is started over as before.
TEST_F(FileSystemObjectTest, TextFileReaderSettlesTheEncodingAheadOfTheText) {
  // As long as one piece read ahead, so the table's tails fall at its edge. One x less and the
  // euro sign is cut after \xE2, which must be carried into the second piece; a whole megabyte
  // leaves \xE9 alone in the second; two less and \xE2\x82 ends both piece and file, an unfinished
  // character that makes the file Windows-1252.
  const std::string megabyte(std::size_t{1} << 20, 'x');
  const std::string euro = "\xE2\x82\xAC";
  struct Case {
    std::string bytes;
    std::uint64_t mostBytes;
    bool startsOver;
    std::string text;
  };
  // With a bound of 3 the four-byte file is not read ahead and starts over. A UTF-8 signature does
  // not save a file with a bad byte: its three bytes become characters of the text. Literals are
  // split after \xBF because a hex escape would swallow the "a" that follows.
  const Case cases[] = {
      {"caf\xC3\xA9", 100, false, "caf\xC3\xA9"},
      {"caf\xE9", 100, false, "caf\xC3\xA9"},
      {"caf\xE9", 3, true, "caf\xC3\xA9"},
      {"\xEF\xBB\xBF" "a\xE9", 100, false, "\xC3\xAF\xC2\xBB\xC2\xBF" "a\xC3\xA9"},
      {std::string("\xFF\xFE" "a\0", 4), 100, false, "a"},
      {megabyte.substr(1) + euro + "y", 1u << 21, false, megabyte.substr(1) + euro + "y"},
      {megabyte + "\xE9", 1u << 21, false, megabyte + "\xC3\xA9"},
      {megabyte.substr(2) + "\xE2\x82", 1u << 21, false,
       megabyte.substr(2) + "\xC3\xA2\xE2\x80\x9A"},
  };
  for (const Case& c : cases) {
    const std::string path = folder_.File("ahead.pov");
    testsupport::WriteBytes(path, c.bytes);
    platform::TextFileReader reader(path);
    // Must come before the first ReadPiece; after it the call returns without doing anything.
    reader.SettleEncodingAhead(c.mostBytes);
    std::string text;
    bool startedOver = false;
    for (;;) {
      const platform::TextFileReader::Piece piece = reader.ReadPiece(1000, text);
      if (piece == platform::TextFileReader::Piece::End) break;
      if (piece == platform::TextFileReader::Piece::StartOver) {
        startedOver = true;
        // The reader takes back only the piece that failed; text from earlier pieces is the
        // caller's to drop.
        text.clear();
      }
    }
    EXPECT_EQ(startedOver, c.startsOver) << c.bytes.size() << " bytes";
    EXPECT_EQ(text, c.text) << c.bytes.size() << " bytes";
  }
}

// Gone back to a mark, the reading goes on as it did after it: from a character cut short by
// the pieces, in every encoding, at the file's end too.
TEST_F(FileSystemObjectTest, TextFileReaderGoesBackToAMark) {
  // The length is given because of the zero bytes. \x3D\xD8\x00\xDE is one character in two
  // halves, which two-byte pieces cut apart.
  const std::string utf16(
      "\xFF\xFE" "c\0a\0f\0\xE9\0\x3D\xD8\x00\xDE\r\0\n\0x\0", 20);
  const std::string files[] = {"caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x98\x80\r\nx",
                               "\xEF\xBB\xBF" "caf\xC3\xA9", "caf\xE9 \x80\r\nx", utf16};
  for (const std::string& bytes : files) {
    const std::string path = folder_.File("marked.pov");
    testsupport::WriteBytes(path, bytes);
    // Marks after one piece, then two, and so on, each time with a new reader. The last round runs
    // into the end before it has its pieces, so the mark at the end is tried too.
    for (std::size_t piecesBefore = 1;; ++piecesBefore) {
      platform::TextFileReader reader(path);
      ASSERT_TRUE(reader.CanGoBack());
      // Otherwise the Windows-1252 file would return StartOver, which is not Text and would end
      // the loops below early. A bound equal to the size is enough.
      reader.SettleEncodingAhead(bytes.size());
      std::string before;
      std::size_t pieces = 0;
      while (pieces < piecesBefore &&
             reader.ReadPiece(2, before) == platform::TextFileReader::Piece::Text) {
        ++pieces;
      }
      // After one piece of the first file, the mark stands at byte 4 with \xC3 undecoded; going
      // back must restore both, or the é is lost.
      const platform::TextFileReader::Bookmark mark = reader.Mark();
      std::string after;
      while (reader.ReadPiece(2, after) == platform::TextFileReader::Piece::Text) {
      }
      reader.GoBackTo(mark);
      std::string again;
      while (reader.ReadPiece(2, again) == platform::TextFileReader::Piece::Text) {
      }
      EXPECT_EQ(again, after) << testing::PrintToString(bytes) << " after " << pieces << " pieces";
      // The check above would pass if both readings lost the same text; comparing with the whole
      // file decoded at once rules that out.
      EXPECT_EQ(before + again, platform::DecodeToUtf8(bytes)) << testing::PrintToString(bytes);
      if (pieces < piecesBefore) break;
    }
  }
}

TEST_F(FileSystemObjectTest, OpenAsTextStreamReadsTheWholeFile) {
  std::string bytes;
  Lines expected;
  for (int i = 0; i < 100000; ++i) {
    expected.push_back("line " + std::to_string(i));
    // The three line ends take turns. A lone \r is always followed by "line", never by \n, so no
    // two ends merge into one.
    bytes += expected.back() + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
  }
  testsupport::WriteBytes(folder_.File("big.pov"), bytes);
  platform::TextStream stream =
      fso_.GetFile(folder_.File("big.pov"))
          .OpenAsTextStream(platform::kForReading, platform::kTristateUseDefault);
  EXPECT_EQ(ReadAll(stream), expected);
}

TEST_F(FileSystemObjectTest, OpenAsTextStreamReadsAFileThatReportsNoSize) {
  // Files of the process table report a size of 0 whatever they hold.
  const std::string path = "/proc/self/smaps";
  if (!fs::exists(path)) GTEST_SKIP() << "no process table here";
  platform::TextStream stream =
      platform::File(path).OpenAsTextStream(platform::kForReading, platform::kTristateUseDefault);
  std::size_t total = 0;
  for (const std::string& line : ReadAll(stream)) total += line.size() + 1;
  // ReadWholeFile begins with room for about 4096 bytes when no size is reported and doubles it
  // each time it fills, so this much text shows that it grew.
  EXPECT_GT(total, 8192u);
}

TEST_F(FileSystemObjectTest, TextFileReaderReadsAFileThatReportsNoSizeToItsEnd) {
  if (testsupport::kOnWindows) GTEST_SKIP() << "Windows has no process table";
  // A file of the process table that holds the same text however often it is read.
  const std::string path = "/proc/filesystems";
  if (!fs::exists(path)) GTEST_SKIP() << "no process table here";
  platform::TextFileReader reader(path);
  EXPECT_EQ(reader.Size(), 0u);
  EXPECT_FALSE(reader.CanGoBack()) << "it is read once through";
  std::string text;
  // With no size to count against, only a short read tells the end.
  while (reader.ReadPiece(2, text) == platform::TextFileReader::Piece::Text) {
  }
  // The names in this file are plain ASCII, so the decoded text equals the raw bytes.
  EXPECT_EQ(text, platform::ReadWholeFile(path));
  EXPECT_FALSE(text.empty());
}

// Each case changes just one argument of the accepted pair 1, -2, so each half of the check is
// tried by itself.
TEST_F(FileSystemObjectTest, OpenAsTextStreamAcceptsOnlyReadingInTheDefaultFormat) {
  platform::File file = fso_.GetFile(folder_.File("scene.pov"));
  const struct {
    int ioMode;
    int format;
  } cases[] = {{2, -2}, {8, -2}, {0, -2}, {1, 0}, {1, -1}, {1, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorNumberOf([&] { file.OpenAsTextStream(c.ioMode, c.format); }),
              number::InvalidProcedureCall)
        << c.ioMode << ", " << c.format;
  }
}

TEST_F(FileSystemObjectTest, OpenAsTextStreamRaisesTheReasonItCannotRead) {
  // Builds the File directly, past the checks of GetFile, so the error is the one met while
  // opening or reading.
  auto open = [](const std::string& path) {
    return ErrorNumberOf([&] {
      platform::File(path).OpenAsTextStream(platform::kForReading, platform::kTristateUseDefault);
    });
  };
  EXPECT_EQ(open(folder_.File("folder")), number::PathFileAccessError);
  // Gone between the look-up and the opening.
  platform::File file = fso_.GetFile(folder_.File("scene.pov"));
  // A File holds only a path and keeps nothing open, so it can outlive what it names.
  fs::remove(folder_.File("scene.pov"));
  EXPECT_EQ(open(file.Path()), number::FileNotFound);
  // Memory the process has not mapped cannot be read: a read failure after a good open.
  if (fs::exists("/proc/self/mem")) {
    EXPECT_EQ(open("/proc/self/mem"), number::DeviceIOError);
  }
  // Root may read a file whatever its permission bits, so it would see no error here.
  if (!testsupport::RunningAsRoot() && !testsupport::kOnWindows) {
    testsupport::WriteBytes(folder_.File("locked.pov"), "x");
    fs::permissions(folder_.File("locked.pov"), fs::perms::none);
    EXPECT_EQ(open(folder_.File("locked.pov")), number::PermissionDenied);
  }
}

#ifdef _WIN32
TEST_F(FileSystemObjectTest, AFileAnotherProgramHoldsWithoutSharingIsDenied) {
  // A share mode of 0 bars other opens for reading while this handle lives, those of the same
  // process included.
  HANDLE held = CreateFileW(platform::PathOf(folder_.File("scene.pov")).c_str(), GENERIC_READ, 0,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ErrorNumberOf([&] {
              fso_.GetFile(folder_.File("scene.pov"))
                  .OpenAsTextStream(platform::kForReading, platform::kTristateUseDefault);
            }),
            number::PermissionDenied);
  // Until this is closed, scene.pov cannot be deleted either.
  CloseHandle(held);
}
#endif

}  // namespace
