#include "shell/frmVELMORA.h"

#include "convert/modCSS.h"
#include "platform/Error.h"
#include "platform/Path.h"
#include "platform/ProgramFolder.h"
#include "platform/TextCodec.h"

namespace {

using platform::Box;

constexpr int kDialogFlags = platform::kOfnFileMustExist | platform::kOfnHideReadOnly;  // 4100
constexpr const char* kDialogFilter =
    "POV Scene File (*.pov)|*.pov|POV Include File (*.inc)|*.inc|All Files (*.*)|*.*";
constexpr const char* kTargetExtension = ".html";

// A failure's description and, on a second line, the file it concerns, where there is one;
// a name's own control characters are shown escaped, so that it stays on its line.
std::string FailureText(const platform::Error& error, const std::string& path) {
  if (path.empty()) return error.Description();
  return error.Description() + "\n" + platform::PrintableText(path);
}

}  // namespace

frmVELMORA::frmVELMORA(platform::WindowView& view, WindowServices services)
    : view_(view), services_(std::move(services)) {
  view_.Dialog().settings.dialogTitle = "Select a file";
  view_.SetEvents(*this);
  Form_Load();
  view_.FocusSource();
}

frmVELMORA::~frmVELMORA() = default;

void frmVELMORA::Form_Load() {
  platform::OpenFileSettings& dialog = view_.Dialog().settings;
  dialog.initDir = platform::ProgramFolder();
  dialog.filter = kDialogFilter;
  dialog.filterIndex = 1;
  dialog.flags = kDialogFlags;
  view_.SetPanelText(2, "");
  view_.SetText(Box::Style, std::string(modCSS::kStyleSheetFileName));
  view_.SetText(Box::Target, "");
  // Runs the source check before it returns.
  view_.SetText(Box::Source, platform::ProgramFilePath(modMain::kSampleSceneFileName));
}

bool frmVELMORA::Form_KeyPress(int characterCode) {
  if (characterCode != platform::kEscapeCharacter) return false;
  services_.exitProgram();
  return true;
}

void frmVELMORA::txtSource_Change() { CheckSource(); }

void frmVELMORA::CheckSource() {
  view_.SetConvertEnabled(false);
  const std::string source = view_.Text(Box::Source);
  if (!services_.fileExists(source)) return;
  view_.SetConvertEnabled(true);
  if (view_.Text(Box::Target).empty()) view_.SetText(Box::Target, source + kTargetExtension);
}

void frmVELMORA::cmdSource_Click() {
  // Input is dropped during a run, but an accessibility tool clicks without any.
  if (Converting()) return;
  platform::OpenFileDialog& dlgMain = view_.Dialog();
  try {
    dlgMain.ShowOpen();
  } catch (const platform::Error& error) {
    // A cancel leaves the boxes and Convert as they were. Any other failure of the dialog
    // goes on with its file name as it stands, and Convert follows the source check.
    if (error.Number() == platform::ErrorNumber::CancelSelected) return;
    SetSourceAndTarget(dlgMain.FileName());
    return;
  }
  TakeSourceFile(dlgMain.FileName());
}

void frmVELMORA::SetSourceAndTarget(const std::string& path) {
  view_.SetText(Box::Source, path);
  view_.SetText(Box::Target, view_.Text(Box::Source) + kTargetExtension);
}

void frmVELMORA::OpenScene(const std::string& path) {
  SetSourceAndTarget(platform::AbsolutePathOf(path));
}

void frmVELMORA::TakeSourceFile(const std::string& path) {
  SetSourceAndTarget(path);
  // The file exists, even when the path was in the box already and so no check ran.
  view_.SetConvertEnabled(true);
}

void frmVELMORA::cmdConvert_Click() {
  if (Converting()) return;
  view_.SetPanelText(2, "Processing...");
  view_.SetBusy(true);
  // The texts as the boxes hold them now: nothing can change them until the run ends.
  conversion_ = std::jthread([this, source = view_.Text(Box::Source),
                              target = view_.Text(Box::Target), style = view_.Text(Box::Style)] {
    std::exception_ptr failure;
    try {
      services_.runConversion(source, target, style);
    } catch (...) {
      failure = std::current_exception();
    }
    view_.Post([this, source, target, failure] { EndConversion(source, target, failure); });
  });
}

void frmVELMORA::EndConversion(const std::string& strSource, const std::string& strTarget,
                               std::exception_ptr failure) {
  conversion_.join();
  view_.SetBusy(false);
  if (!failure) {
    view_.SetPanelText(2, "Done");
    return;
  }
  view_.SetPanelText(2, "");
  try {
    std::rethrow_exception(failure);
  } catch (const platform::Error& error) {
    view_.ShowMessage(std::to_string(error.Number()),
                      FailureText(error, modMain::FailedRunPath(error, strSource, strTarget)));
  }
}

void frmVELMORA::mnuFileExit_Click() { services_.exitProgram(); }

bool frmVELMORA::CloseAsked() {
  // A run cannot be stopped half-way, so closing during one ends the program at once.
  if (!Converting()) return true;
  services_.exitProgram();
  return false;
}

bool frmVELMORA::FileDragged(const std::string& path) {
  return !Converting() && services_.fileExists(path);
}

void frmVELMORA::FileDropped(const std::string& path) {
  if (FileDragged(path)) TakeSourceFile(path);
}
