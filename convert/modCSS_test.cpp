#include "convert/modCSS.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "platform/Error.h"
#include "testsupport/TestSupport.h"

namespace {

using testsupport::ReadBytes;

TEST(CreateStyleSheet, WritesTheNineLinesByteForByte) {
  testsupport::ProgramFolderScope program;
  modCSS::CreateStyleSheet();
  const std::string css = ReadBytes(program.File("velmora.css"));
  EXPECT_EQ(css.size(), 582u);
  EXPECT_EQ(css,
            "body {  font-family: \"Arial, Helvetica, sans-serif\"; color: #003300; "
            "background-color: #FFFFFF; font-size: normal}\r\n"
            "\r\n"
            "pre {  font-family: \"Lucida Console, Arial, Helvetica, sans-serif\"; font-size: "
            "normal}\r\n"
            "\r\n"
            "strong.POVkeyword {color: #AA00AA; font-size: normal; font-weight: normal}\r\n"
            "strong.POVcomment {color: #00AA00; font-size: normal; font-weight: bold}\r\n"
            "strong.POVstring  {color: #AA0000; font-size: normal; font-weight: normal}\r\n"
            "strong.POVbrace   {color: #0000AA; font-size: normal; font-weight: bold}\r\n"
            "strong.POVoperator{color: #AA0000; font-size: normal; font-weight: bold}\r\n");
}

TEST(CreateStyleSheet, ReplacesAnOldFileWhole) {
  testsupport::ProgramFolderScope program;
  testsupport::WriteBytes(program.File("velmora.css"), std::string(5000, '#'));
  modCSS::CreateStyleSheet();
  EXPECT_EQ(ReadBytes(program.File("velmora.css")).size(), 582u);
}

TEST(CreateStyleSheet, FolderInTheWayFailsAndStays) {
  testsupport::ProgramFolderScope program;
  std::filesystem::create_directory(program.File("velmora.css"));
  EXPECT_THROW(modCSS::CreateStyleSheet(), platform::Error);
  EXPECT_TRUE(std::filesystem::is_directory(program.File("velmora.css")));
}

}  // namespace
