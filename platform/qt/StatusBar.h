// The window's status bar: two text panels addressed by position from 1. Panel 1 springs to
// fill the width that panel 2, fixed at 96 pixels at 96 dpi, leaves. Used by the main window.
#pragma once

#include <QWidget>
#include <array>
#include <string>

class QLabel;

namespace platform {

class StatusBar : public QWidget {
 public:
  // `scale` is the screen's logical dpi over 96; panel 2 gets `panel2ToolTip`.
  StatusBar(QWidget* parent, double scale, const std::string& panel2ToolTip);

  static constexpr int kPanelCount = 2;

  // The text of the panel at `position`; raises 9 for a position that holds no panel.
  std::string PanelText(int position) const;
  // Sets the text of the panel at `position` (raises 9 as PanelText does); it shows at the
  // next paint.
  void SetPanelText(int position, const std::string& text);

  // The panel's own widget, for reading what it shows.
  QLabel* Panel(int position) const;

 private:
  std::array<QLabel*, kPanelCount> panels_{};
};

}  // namespace platform
