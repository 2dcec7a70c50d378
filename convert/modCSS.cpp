/*
 * Writes the program's two stylesheets into the program folder, each as a fixed list of lines
 * handed to platform::WriteProgramFile. The two functions share no state and can run in either
 * order. Their strong.POV rules style the tags that modConstants::TagForMark spells out, so a
 * class renamed there must be renamed in both lists. Neither function catches anything, so an
 * error raised by the write reaches the caller.
 */
#include "convert/modCSS.h"

#include "platform/ProgramFolder.h"

namespace modCSS {

// Does not look for an existing file: whatever has the name is replaced, so a caller that wants to
// keep a reader's own edits must check first.
void CreateStyleSheet() {
  // Each item becomes one line ended by CR LF, and an empty item a blank line. The test compares
  // the result byte for byte, so even the padding spaces count.
  platform::WriteProgramFile(
      kStyleSheetFileName,
      {
          R"(body {  font-family: Arial, Helvetica, sans-serif; color: #003300; background-color: #FFFFFF; font-size: normal})",
          "",
          R"(pre {  font-family: "Lucida Console", Arial, Helvetica, sans-serif; font-size: normal})",
          "",
          "strong.POVkeyword {color: #AA00AA; font-size: normal; font-weight: normal}",
          "strong.POVcomment {color: #00AA00; font-size: normal; font-weight: bold}",
          "strong.POVstring  {color: #AA0000; font-size: normal; font-weight: normal}",
          "strong.POVbrace   {color: #0000AA; font-size: normal; font-weight: bold}",
          "strong.POVoperator{color: #AA0000; font-size: normal; font-weight: bold}",
      });
}

// Light first, dark for readers who ask for it. Every colour reads at 4.5:1 or more on its
// background, and the classes of one weight and style stay apart for readers who see no red
// or no green; comments are italic besides. The line numbers are drawn by the stylesheet,
// so that copying the code copies none, and the line linked to is marked across the page.
void CreateSiteStyleSheet() {
  // The dark block stays last: it repeats selectors from above, so only its later place lets it
  // win, and it gives colours alone because weights and styles carry over. In pre, position:
  // relative anchors the numbers and the marked bar, and z-index: 0 keeps the bar, at -1, behind
  // the code but in front of the page's background. The numbers' 6ch fit the 8ch of left padding,
  // and the bar's 1.4em matches line-height 1.4.
  platform::WriteProgramFile(
      kSiteStyleSheetFileName,
      {
          "/* velmora-site.css: the pages of a site, light and dark */",
          ":root { color-scheme: light dark }",
          R"(body { margin: 0; font-family: "DejaVu Sans Mono", Consolas, "Liberation Mono", Menlo, monospace; color: #1F1F1F; background-color: #FFFFFF })",
          R"(pre { position: relative; z-index: 0; margin: 0; padding: 0.5em 1em 0.5em 8ch; font-family: "DejaVu Sans Mono", Consolas, "Liberation Mono", Menlo, monospace; font-size: 0.9em; line-height: 1.4; tab-size: 4; counter-reset: line })",
          "",
          "strong.POVkeyword  { color: #7A1FA2; font-weight: bold; font-style: normal }",
          "strong.POVbrace    { color: #0B6E4F; font-weight: bold; font-style: normal }",
          "strong.POVstring   { color: #A8420A; font-weight: normal; font-style: normal }",
          "strong.POVoperator { color: #1F4FBF; font-weight: normal; font-style: normal }",
          "strong.POVcomment  { color: #5F6B00; font-weight: normal; font-style: italic }",
          "",
          R"(a.line { color: #6E6E6E; font-weight: normal; font-style: normal; text-decoration: none; counter-increment: line; user-select: none })",
          R"(a.line::before { content: counter(line); position: absolute; left: 0; width: 6ch; text-align: right })",
          "a.line:hover { text-decoration: underline }",
          "a.line:target { color: #1F1F1F; font-weight: bold }",
          R"(a.line:target::after { content: ""; position: absolute; left: 0; right: 0; height: 1.4em; background-color: #FFF3B0; z-index: -1 })",
          "",
          "a { color: #0B57D0 }",
          "a:visited { color: #6C2EB8 }",
          "table { border-collapse: collapse; margin: 1em }",
          "th, td { padding: 0.2em 1em; text-align: left; vertical-align: top; border-bottom: 1px "
          "solid #D0D0D0 }",
          "th { font-weight: bold }",
          "body.index { padding: 0.5em 1em }",
          "img.picture { max-width: 16em; max-height: 12em; margin-top: 0.3em }",
          "",
          "@media (prefers-color-scheme: dark) {",
          "body { color: #DDDDDD; background-color: #1B1B1B }",
          "strong.POVkeyword  { color: #D7A0FF }",
          "strong.POVbrace    { color: #5FD7A7 }",
          "strong.POVstring   { color: #FFB066 }",
          "strong.POVoperator { color: #7FB2FF }",
          "strong.POVcomment  { color: #A8C070 }",
          "a.line { color: #9A9A9A }",
          "a.line:target { color: #DDDDDD }",
          "a.line:target::after { background-color: #3D3A1A }",
          "a { color: #8AB4F8 }",
          "a:visited { color: #C58AF9 }",
          "th, td { border-bottom-color: #444444 }",
          "}",
      });
}

}  // namespace modCSS
