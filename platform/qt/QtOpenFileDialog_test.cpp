/*
 * Checks the filter translation by tables, the settings on a dialog that is not shown, and
 * ShowOpen on a real dialog worked by keys. ShowOpen blocks, so each of its tests first registers
 * a WhenShown handler, which runs from the dialog's own event loop, and only then opens the
 * dialog. The fixture gives the dialog a folder with one file that matches the first filter and
 * one that does not.
 */
#include "platform/qt/QtOpenFileDialog.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <optional>

#include "platform/Error.h"
#include "platform/qt/QtTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using qttestsupport::WhenShown;

// Each description already ends in its pattern, so the expected filters also show that the pattern
// is not written twice.
constexpr const char* kSceneFilter =
    "POV Scene File (*.pov)|*.pov|POV Include File (*.inc)|*.inc|All Files (*.*)|*.*";

TEST(NameFiltersOfTest, TurnsDescriptionAndPatternPairsIntoQtFilters) {
  const struct {
    const char* filter;
    QStringList nameFilters;
  } cases[] = {
      {kSceneFilter, {"POV Scene File (*.pov)", "POV Include File (*.inc)", "All Files (*)"}},
      {"Text|*.txt", {"Text (*.txt)"}},
      {"Pictures|*.png;*.bmp", {"Pictures (*.png *.bmp)"}},
      // Qt takes the last parentheses for the patterns, so the description's own stay text.
      {"Notes (plain)|*.txt", {"Notes (plain) (*.txt)"}},
      {"Everything|*.*", {"Everything (*)"}},
      {"No pattern", {"No pattern (*)"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::NameFiltersOf(c.filter), c.nameFilters) << c.filter;
  }
}

// 1 to 3 name the three entries; 0 and 4 lie just outside the range on either side and fall back
// to the first.
TEST(ApplySettingsTest, PreselectsTheEntryCountedFromOne) {
  const struct {
    int filterIndex;
    const char* selected;
  } cases[] = {
      {1, "POV Scene File (*.pov)"}, {2, "POV Include File (*.inc)"}, {3, "All Files (*)"},
      {0, "POV Scene File (*.pov)"}, {4, "POV Scene File (*.pov)"},
  };
  for (const auto& c : cases) {
    QFileDialog dialog;
    // Qt's own dialog, so that the result does not depend on the desktop's.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // 4100 is kOfnFileMustExist (4096) plus kOfnHideReadOnly (4).
    platform::ApplySettings(dialog, {"Select a file", "", kSceneFilter, c.filterIndex, 4100});
    EXPECT_EQ(dialog.selectedNameFilter().toStdString(), c.selected) << c.filterIndex;
  }
}

class QtOpenFileDialogTest : public ::testing::Test {
 protected:
  // The dialog has no parent, so it needs no window.
  QtOpenFileDialogTest() : dialog_(nullptr) {
    testsupport::WriteBytes(folder_.File("ball.pov"), "sphere { 0, 1 }\r\n");
    testsupport::WriteBytes(folder_.File("colours.inc"), "");
    dialog_.settings = {"Select a file", folder_.Path().string(), kSceneFilter, 1, 4100};
  }

  // The number of the error that ShowOpen raised; nothing when a file was chosen.
  std::optional<int> ShowOpen() {
    std::optional<platform::Error> error = testsupport::ErrorOf([&] { dialog_.ShowOpen(); });
    if (!error) return std::nullopt;
    return error->Number();
  }

  testsupport::TempFolder folder_;
  platform::QtOpenFileDialog dialog_;
};

TEST_F(QtOpenFileDialogTest, ShowsItsSettingsAndAnswersTheTypedFileWithItsFullPath) {
  WhenShown<QFileDialog>([&](QFileDialog* shown) {
    EXPECT_EQ(shown->windowTitle(), "Select a file");
    EXPECT_EQ(shown->directory().absolutePath().toStdString(), folder_.Path().string());
    EXPECT_EQ(shown->selectedNameFilter(), "POV Scene File (*.pov)");
    EXPECT_EQ(shown->fileMode(), QFileDialog::ExistingFile);
    // The name is typed without its folder; the full path expected below comes from the dialog's
    // directory.
    QTest::keyClicks(qttestsupport::KeyTarget(shown), "ball.pov");
    QTest::keyClick(qttestsupport::KeyTarget(shown), Qt::Key_Return);
  });
  EXPECT_EQ(ShowOpen(), std::nullopt);
  EXPECT_EQ(dialog_.FileName(), folder_.File("ball.pov"));
}

TEST_F(QtOpenFileDialogTest, EscapeCancelsWithError32755) {
  WhenShown<QFileDialog>(
      [](QFileDialog* shown) { QTest::keyClick(qttestsupport::KeyTarget(shown), Qt::Key_Escape); });
  EXPECT_EQ(ShowOpen(), platform::ErrorNumber::CancelSelected);
  // Still empty, since a cancelled dialog sets no name.
  EXPECT_EQ(dialog_.FileName(), "");
}

TEST_F(QtOpenFileDialogTest, AMissingFileCannotBeChosen) {
  bool warned = false;
  WhenShown<QFileDialog>([&](QFileDialog* shown) {
    QTest::keyClicks(qttestsupport::KeyTarget(shown), "missing.pov");
    // Registered before Return is pressed: the warning runs its own event loop inside that key
    // click, which would not return until something closes the warning.
    WhenShown<QMessageBox>([&](QMessageBox* warning) {
      warned = true;
      warning->accept();
    });
    QTest::keyClick(qttestsupport::KeyTarget(shown), Qt::Key_Return);
    EXPECT_TRUE(shown->isVisible()) << "the dialog took a file that does not exist";
    // The dialog is still open after the warning; rejecting it lets ShowOpen return, with the
    // cancel error.
    shown->reject();
  });
  EXPECT_EQ(ShowOpen(), platform::ErrorNumber::CancelSelected);
  EXPECT_TRUE(warned);
}

}  // namespace
