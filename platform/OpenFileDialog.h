// The open-file dialog of the window, whatever draws it: its settings, and showing it. The
// window holds one OpenFileDialog; each system's window gives its own, and tests a double
// that answers a path or cancels.
#pragma once

#include <string>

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

}  // namespace platform
