// The open-file dialog of the window: its settings, the dialog a person sees (Qt's file
// dialog), and the turning of a "|"-separated filter text into Qt's name filters. The window
// holds one OpenFileDialog; tests hand it a double that answers a path or cancels.
#pragma once

#include <QStringList>
#include <string>
#include <string_view>

class QFileDialog;
class QWidget;

namespace platform {

// Option flags that the window's dialog uses; any other flag is ignored.
inline constexpr int kOfnHideReadOnly = 4;      // show no read-only check box
inline constexpr int kOfnFileMustExist = 4096;  // only an existing file may be chosen

struct OpenFileSettings {
  std::string dialogTitle;
  std::string initDir;
  // Description and pattern pairs, all separated by "|"; patterns within one entry by ";".
  std::string filter;
  // The preselected filter entry, counted from 1; one out of range preselects the first.
  int filterIndex = 0;
  int flags = 0;
};

class OpenFileDialog {
 public:
  virtual ~OpenFileDialog() = default;

  // Shows the dialog modal with `settings`; then FileName() holds the full path of the
  // chosen file. Raises 32755 when the person cancels.
  virtual void ShowOpen() = 0;

  OpenFileSettings settings;

  const std::string& FileName() const { return fileName_; }

 protected:
  void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }

 private:
  std::string fileName_;
};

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
