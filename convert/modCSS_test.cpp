/*
 * Writes both stylesheets into a test program folder and checks the bytes read back. The default
 * one is compared whole, while SiteStyleSheet splits the site one into light and dark rules and
 * looks properties up in them. Colours go from hex digits to linear light, and from there either
 * to a contrast ratio or through a simulated colour deficiency to Lab and a CIEDE2000 distance.
 * That distance formula has its own test, since the checks on the classes rest on it.
 */
#include "convert/modCSS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"
#include "testsupport/TestSupport.h"

namespace {

using testsupport::ReadBytes;

// The text ends in CR LF after the last line too, so 18 of the 580 bytes are the ends of the nine
// lines.
TEST(CreateStyleSheet, WritesTheNineLinesByteForByte) {
  testsupport::ProgramFolderScope program;
  modCSS::CreateStyleSheet();
  const std::string css = ReadBytes(program.File("velmora.css"));
  EXPECT_EQ(css.size(), 580u);
  EXPECT_EQ(css,
            "body {  font-family: Arial, Helvetica, sans-serif; color: #003300; "
            "background-color: #FFFFFF; font-size: normal}\r\n"
            "\r\n"
            "pre {  font-family: \"Lucida Console\", Arial, Helvetica, sans-serif; font-size: "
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
  // The old file is longer than the new one, so a write that left its tail in place would show as
  // a size of 5000 instead of 580.
  testsupport::WriteBytes(program.File("velmora.css"), std::string(5000, '#'));
  modCSS::CreateStyleSheet();
  EXPECT_EQ(ReadBytes(program.File("velmora.css")).size(), 580u);
}

TEST(CreateStyleSheet, FolderInTheWayFailsAndStays) {
  testsupport::ProgramFolderScope program;
  std::filesystem::create_directory(program.File("velmora.css"));
  EXPECT_THROW(modCSS::CreateStyleSheet(), platform::Error);
  EXPECT_TRUE(std::filesystem::is_directory(program.File("velmora.css")));
}

// The site stylesheet's colours as a reader sees them: the contrast that WCAG asks for (AA,
// 4.5:1), and for readers who see no red or no green (the simulation of Machado, Oliveira
// and Fernandes 2009 at severity 1) classes that CIEDE2000 puts at least 10 apart.
namespace colour {

using Rgb = std::array<double, 3>;  // linear light, 0 to 1
using Matrix = std::array<Rgb, 3>;

// Undoes the sRGB curve, as luminance and the matrices below hold for linear light only. Channel
// 10 is 0.039 and takes the straight part, giving about 0.003; from channel 11 on, 0.043, the
// power applies.
double Linear(int channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Takes exactly six digits without "#", which PropertyIn has stripped: "1F4FBF" is read as 31, 79
// and 191. A shorter string can make substr or stoi throw, so callers check the length first.
Rgb FromHex(const std::string& hex) {
  Rgb rgb{};
  for (std::size_t i = 0; i < 3; ++i) rgb[i] = Linear(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  return rgb;
}

double RelativeLuminance(const Rgb& c) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; }

// Puts the lighter colour on top, so the order of the arguments does not matter. Black on white
// gives 1.05 / 0.05 = 21, and two equal colours give 1.
double Contrast(const Rgb& a, const Rgb& b) {
  const double one = RelativeLuminance(a), two = RelativeLuminance(b);
  return (std::max(one, two) + 0.05) / (std::min(one, two) + 0.05);
}

// Each row of this matrix and the next sums to 1 within rounding, so greys come through the
// simulation unchanged.
constexpr Matrix kProtanopia = {{{0.152286, 1.052583, -0.204868},
                                 {0.114503, 0.786281, 0.099216},
                                 {-0.003882, -0.048116, 1.051998}}};
constexpr Matrix kDeuteranopia = {{{0.367322, 0.860646, -0.227968},
                                   {0.280085, 0.672501, 0.047413},
                                   {-0.011820, 0.042940, 0.968881}}};

Rgb Simulate(const Matrix& m, const Rgb& c) {
  Rgb out{};
  for (std::size_t i = 0; i < 3; ++i) {
    // The rows have negative weights and some above 1, so the sum can leave the range: pure green
    // under kProtanopia gives 1.052583 for red, held to 1, and -0.048116 for blue, held to 0.
    out[i] = std::clamp(m[i][0] * c[0] + m[i][1] * c[1] + m[i][2] * c[2], 0.0, 1.0);
  }
  return out;
}

struct Lab {
  double l, a, b;
};

// The divisors are the sums of the x and z rows, so white gives x = y = z = 1 and comes out as l =
// 100 with a and b at 0.
Lab LabOf(const Rgb& c) {
  const double x = (0.4124564 * c[0] + 0.3575761 * c[1] + 0.1804375 * c[2]) / 0.95047;
  const double y = 0.2126729 * c[0] + 0.7151522 * c[1] + 0.0721750 * c[2];
  const double z = (0.0193339 * c[0] + 0.1191920 * c[1] + 0.9503041 * c[2]) / 1.08883;
  // The two branches meet at t = 216/24389, where both give 6/29. The straight one takes black to
  // 16/116, which makes l exactly 0.
  const auto f = [](double t) {
    return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
  };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double Radians(double degrees) { return degrees * std::numbers::pi / 180; }

// Gives degrees from 0 up to 360, with b first as in atan2: b = -1 and a = 0 give -90, returned as
// 270. A grey has no hue and gets 0, which Ciede2000 counts on.
double HueOf(double b, double a) {
  if (a == 0 && b == 0) return 0;
  const double h = std::atan2(b, a) * 180 / std::numbers::pi;
  return h < 0 ? h + 360 : h;
}

double Ciede2000(const Lab& one, const Lab& two) {
  const double c7 = std::pow((std::hypot(one.a, one.b) + std::hypot(two.a, two.b)) / 2, 7);
  // Stretches a by up to half for colours near grey and hardly at all for strong ones; the chromas
  // and hues below must use a1 and a2, not the raw values.
  const double g = 0.5 * (1 - std::sqrt(c7 / (c7 + std::pow(25.0, 7))));
  const double a1 = (1 + g) * one.a, a2 = (1 + g) * two.a;
  const double c1 = std::hypot(a1, one.b), c2 = std::hypot(a2, two.b);
  const double h1 = HueOf(one.b, a1), h2 = HueOf(two.b, a2);
  // Takes the shorter way round the hue circle: from 350 to 10 the difference is -340, which
  // becomes 20. With a grey on either side there is no hue difference.
  double dh = c1 * c2 == 0 ? 0 : h2 - h1;
  if (dh > 180) dh -= 360;
  if (dh < -180) dh += 360;
  const double dL = two.l - one.l, dC = c2 - c1;
  const double dH = 2 * std::sqrt(c1 * c2) * std::sin(Radians(dh / 2));
  const double lMean = (one.l + two.l) / 2, cMean = (c1 + c2) / 2;
  // The sum serves as the mean when one colour is grey, as its hue is 0 and the other's is left.
  // Otherwise the mean lies on the shorter arc: 300 and 20 are more than 180 apart and sum to 320,
  // so it is (320 + 360) / 2 = 340.
  double hMean = h1 + h2;
  if (c1 * c2 != 0)
    hMean = std::abs(h1 - h2) > 180 ? (h1 + h2 + (h1 + h2 < 360 ? 360 : -360)) / 2 : (h1 + h2) / 2;
  const double t = 1 - 0.17 * std::cos(Radians(hMean - 30)) + 0.24 * std::cos(Radians(2 * hMean)) +
                   0.32 * std::cos(Radians(3 * hMean + 6)) -
                   0.20 * std::cos(Radians(4 * hMean - 63));
  // Peaks at a mean hue of 275, in the blues, and fades quickly on both sides; through rT it ties
  // the chroma and hue differences together there.
  const double rotation = 30 * std::exp(-std::pow((hMean - 275) / 25, 2));
  const double cMean7 = std::pow(cMean, 7);
  const double rC = 2 * std::sqrt(cMean7 / (cMean7 + std::pow(25.0, 7)));
  const double sL = 1 + 0.015 * std::pow(lMean - 50, 2) / std::sqrt(20 + std::pow(lMean - 50, 2));
  const double sC = 1 + 0.045 * cMean, sH = 1 + 0.015 * cMean * t;
  const double rT = -std::sin(Radians(2 * rotation)) * rC;
  return std::sqrt(std::pow(dL / sL, 2) + std::pow(dC / sC, 2) + std::pow(dH / sH, 2) +
                   rT * (dC / sC) * (dH / sH));
}

}  // namespace colour

TEST(Ciede2000, GivesThePublishedDistances) {
  // Pairs from the test data of Sharma, Wu and Dalal (2005).
  struct Case {
    colour::Lab one, two;
    double distance;
  };
  // The first two pairs are blues, where the rotation term counts. The third has hues of 0 and
  // about 332, so it goes through both wraps, of the difference and of the mean.
  for (const Case& c : {Case{{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
                        Case{{50, -1.3802, -84.2814}, {50, 0, -82.7485}, 1.0000},
                        Case{{50, 2.5, 0}, {73, 25, -18}, 27.1492},
                        Case{{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
                        Case{{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
                        Case{{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082}}) {
    EXPECT_NEAR(colour::Ciede2000(c.one, c.two), c.distance, 1e-4);
  }
}

// The site stylesheet as written, read back as its rules: the light ones, and the dark ones
// that replace some of their properties.
class SiteStyleSheet {
 public:
  // Keeps the text in members, so lookups need no folder. Without the dark block's opening line,
  // matched to the letter, all the text is light and dark_ stays empty.
  SiteStyleSheet() {
    testsupport::ProgramFolderScope program;
    modCSS::CreateSiteStyleSheet();
    const std::string css = ReadBytes(program.File("velmora-site.css"));
    const std::string darkStart = "@media (prefers-color-scheme: dark) {";
    const std::size_t dark = css.find(darkStart);
    light_ = css.substr(0, dark);
    if (dark != std::string::npos) dark_ = css.substr(dark + darkStart.size());
  }

  // The value of `property` in the rule for `selector` (the dark one first when `dark`).
  std::string Property(const std::string& selector, const std::string& property,
                       bool dark = false) const {
    // Follows the cascade: the dark block gives a class only its colour, so its font-weight is
    // found in the light rules.
    if (dark) {
      if (std::string value = PropertyIn(dark_, selector, property); !value.empty()) return value;
    }
    return PropertyIn(light_, selector, property);
  }

  std::string Colour(const std::string& selector, bool dark) const {
    return Property(selector, "color", dark);
  }

 private:
  // Reads one rule per line, with the selector at the line's start, and returns the first value
  // found, or an empty string when there is none.
  static std::string PropertyIn(const std::string& part, const std::string& selector,
                                const std::string& property) {
    std::istringstream lines(part);
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with(selector + " ")) continue;
      // Only spaces may stand between the selector and its brace, so a lookup of "pre" would pass
      // over a rule for "pre a".
      if (line.find_first_not_of(' ', selector.size()) != line.find('{')) continue;
      const std::string name = property + ":";
      for (std::size_t at = line.find(name); at != std::string::npos;
           at = line.find(name, at + 1)) {
        // The name must start a declaration: in the body rule, "color:" also occurs inside
        // "background-color:", where the "-" in front rules it out.
        if (at == 0 || std::string_view("{; \t").find(line[at - 1]) == std::string_view::npos)
          continue;
        std::size_t begin = line.find_first_not_of(" \t", at + name.size());
        if (begin != std::string::npos && line[begin] == '#') ++begin;
        const std::size_t end = line.find_first_of(";}", begin);
        if (end == std::string::npos || end == begin) continue;
        std::string value = line.substr(begin, end - begin);
        value.erase(value.find_last_not_of(" \t") + 1);
        return value;
      }
    }
    return {};
  }

  std::string light_;
  std::string dark_;
};

const std::vector<std::string> kClasses = {"strong.POVkeyword", "strong.POVcomment",
                                           "strong.POVstring", "strong.POVbrace",
                                           "strong.POVoperator"};

TEST(CreateSiteStyleSheet, ShowsTheCodeInAMonospaceFont) {
  const SiteStyleSheet css;
  // The generic family comes last, so that a reader with none of the named fonts still gets a
  // monospace one.
  EXPECT_TRUE(css.Property("pre", "font-family").ends_with("monospace"));
  EXPECT_TRUE(css.Property("body", "font-family").ends_with("monospace"));
}

TEST(CreateSiteStyleSheet, TellsCommentsApartByMoreThanColour) {
  const SiteStyleSheet css;
  EXPECT_EQ(css.Property("strong.POVcomment", "font-style"), "italic");
  for (const std::string& cls : kClasses) {
    if (cls == "strong.POVcomment") continue;
    EXPECT_EQ(css.Property(cls, "font-style"), "normal") << cls;
  }
}

// Normal vision is checked for contrast with the background, and the two deficiencies for distance
// between colours, each in the light and the dark scheme.
TEST(CreateSiteStyleSheet, EveryClassReadsAndStandsApartInLightAndDark) {
  enum class Vision { Normal, Protanopia, Deuteranopia };
  struct Case {
    bool dark;
    Vision vision;
  };
  const SiteStyleSheet css;
  for (const Case& c : {Case{false, Vision::Normal}, Case{false, Vision::Protanopia},
                        Case{false, Vision::Deuteranopia}, Case{true, Vision::Normal},
                        Case{true, Vision::Protanopia}, Case{true, Vision::Deuteranopia}}) {
    SCOPED_TRACE(std::string(c.dark ? "dark" : "light") + ", vision " +
                 std::to_string(static_cast<int>(c.vision)));
    const std::string background = css.Property("body", "background-color", c.dark);
    // Fatal, as FromHex needs six digits: a missing property comes back empty and ends the test
    // here.
    ASSERT_EQ(background.size(), 6u);
    std::map<std::string, std::string> colours = {{"text", css.Colour("body", c.dark)}};
    for (const std::string& cls : kClasses) colours[cls] = css.Colour(cls, c.dark);
    for (const auto& [name, hex] : colours) ASSERT_EQ(hex.size(), 6u) << name;
    if (c.vision == Vision::Normal) {
      for (const auto& [name, hex] : colours) {
        // For example, the light comment colour 5F6B00 has a luminance of about 0.13, and on white
        // 1.05 / 0.18 gives about 5.8.
        EXPECT_GE(colour::Contrast(colour::FromHex(hex), colour::FromHex(background)), 4.5) << name;
      }
      continue;
    }
    const colour::Matrix& deficiency =
        c.vision == Vision::Protanopia ? colour::kProtanopia : colour::kDeuteranopia;
    const auto seen = [&](const std::string& name) {
      return colour::LabOf(colour::Simulate(deficiency, colour::FromHex(colours[name])));
    };
    const auto look = [&](const std::string& name) {
      return name == "text"
                 ? std::string("normal normal")
                 : css.Property(name, "font-weight") + " " + css.Property(name, "font-style");
    };
    for (const auto& [one, ignored] : colours) {
      for (const auto& [two, alsoIgnored] : colours) {
        // Classes that differ in weight or style are told apart without colour, so only those that
        // share both are compared. Plain text is compared with every class, whatever its look.
        const bool sameLook = look(one) == look(two) || one == "text" || two == "text";
        // The map is sorted, so this drops a name paired with itself and the second order of each
        // pair. With the present styles seven pairs are left: keyword with brace, string with
        // operator, and text with each of the five classes.
        if (one >= two || !sameLook) continue;
        EXPECT_GE(colour::Ciede2000(seen(one), seen(two)), 10.0) << one << " and " << two;
      }
    }
  }
}

}  // namespace
