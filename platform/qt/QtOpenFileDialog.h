// The open-file dialog a person sees on Qt (Qt's file dialog), and the turning of a
// "|"-separated filter text into Qt's name filters.
#pragma once

#include <QStringList>
#include <string_view>

#include "platform/OpenFileDialog.h"

class QFileDialog;
class QWidget;

namespace platform {

// The dialog a person sees, owned by `parent`'s window for as long as it is open.
class QtOpenFileDialog : public OpenFileDialog {
 public:
  explicit QtOpenFileDialog(QWidget* parent) : parent_(parent) {}
  void ShowOpen() override;

 private:
  QWidget* parent_;
};

// Qt's name filters for a "|"-separated filter text, one per description and pattern pair:
// "POV Scene File (*.pov)|*.pov" gives "POV Scene File (*.pov)". "*.*" stands for every
// file, with or without a dot in its name, as it does on the system the text comes from.
QStringList NameFiltersOf(std::string_view filter);

// Gives `dialog` the title, folder, filters, preselected entry and file mode of `settings`.
void ApplySettings(QFileDialog& dialog, const OpenFileSettings& settings);

}  // namespace platform
