/*
 * Checks the status bar's layout in a shown window at two scales, then that panels answer to
 * positions 1 and 2 and other positions raise an error.
 */
#include "platform/qt/StatusBar.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "platform/Error.h"
#include "testsupport/TestSupport.h"

namespace {

constexpr int kWidth = 399;
constexpr int kHeight = 25;

TEST(StatusBarTest, Panel2IsFixedAndPanel1TakesTheRestOfTheWidth) {
  for (double scale : {1.0, 1.5}) {
    QWidget window;
    platform::StatusBar bar(&window, scale, "Please open a file for convertion");
    // The casts drop fractions: at scale 1.5 the bar is 598 by 37 pixels, and panel 2 is expected
    // at 144.
    bar.setGeometry(0, 0, int(kWidth * scale), int(kHeight * scale));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(bar.Panel(2)->width(), int(96 * scale)) << scale;
    // A lower bound leaves room for spacing between the panels: at scale 1.0 panel 1 must exceed
    // 399 - 192 = 207 pixels.
    EXPECT_GT(bar.Panel(1)->width(), int(kWidth * scale) - 2 * bar.Panel(2)->width()) << scale;
    EXPECT_LT(bar.Panel(1)->geometry().right(), bar.Panel(2)->geometry().left()) << scale;
    EXPECT_EQ(bar.Panel(1)->x(), 0) << scale;
    // QRect's right() is left + width - 1, hence the bar's last pixel column.
    EXPECT_EQ(bar.Panel(2)->geometry().right(), bar.width() - 1) << scale << ": cut off";
    EXPECT_EQ(bar.Panel(2)->toolTip(), "Please open a file for convertion");
    EXPECT_EQ(bar.Panel(1)->toolTip(), "");
  }
}

TEST(StatusBarTest, PanelsAreAddressedByPositionFromOne) {
  platform::StatusBar bar(nullptr, 1.0, "");
  bar.SetPanelText(2, "Processing...");
  EXPECT_EQ(bar.PanelText(1), "");
  EXPECT_EQ(bar.PanelText(2), "Processing...");
  for (int position : {0, 3, -1}) {
    auto error = testsupport::ErrorOf([&] { bar.SetPanelText(position, "x"); });
    ASSERT_TRUE(error.has_value()) << position;
    EXPECT_EQ(error->Number(), platform::ErrorNumber::SubscriptOutOfRange) << position;
  }
}

}  // namespace
