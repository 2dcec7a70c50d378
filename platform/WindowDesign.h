// The window's design, which every system's view builds: the client area below the menu bar
// and the controls' places in it, in pixels at 96 dpi, left to right and top to bottom.
#pragma once

namespace platform::design {

struct Place {
  int left, top, width, height;
};

inline constexpr int kClientWidth = 399;
inline constexpr int kClientHeight = 163;

inline constexpr Place kLblSource{0, 16, 113, 17};
inline constexpr Place kTxtSource{120, 16, 233, 19};
inline constexpr Place kCmdSource{360, 16, 17, 17};
inline constexpr Place kLblTarget{0, 40, 113, 17};
inline constexpr Place kTxtTarget{120, 40, 233, 19};
inline constexpr Place kLblStyle{0, 64, 113, 17};
inline constexpr Place kTxtStyle{120, 64, 233, 19};
inline constexpr Place kCmdConvert{120, 88, 81, 33};
// Docked to the bottom edge, the full width; panel 2 fixed, panel 1 taking the rest.
inline constexpr Place kStbMain{0, 138, kClientWidth, 25};
inline constexpr int kPanel2Width = 96;

}  // namespace platform::design
