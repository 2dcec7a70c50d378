/*
 * Shows a real box and answers it by a mouse click from the event loop, since Show blocks until
 * then. The text holds markup on purpose.
 */
#include "platform/qt/QtMsgBox.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

#include "platform/qt/QtTestSupport.h"

namespace {

TEST(QtMsgBoxTest, ShowsTitleAndTextWithOneOkButtonAndNoIconUntilOkIsPressed) {
  bool shown = false;
  qttestsupport::WhenShown<QMessageBox>([&](QMessageBox* box) {
    shown = true;
    EXPECT_EQ(box->windowTitle(), "76");
    EXPECT_EQ(box->text(), "Path not found <b>x</b>");
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->standardButton(box->buttons().first()), QMessageBox::Ok);
    QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
  });
  platform::QtMsgBox(nullptr).Show("76", "Path not found <b>x</b>");
  // Without this, a handler that did not run would leave its checks unnoticed.
  EXPECT_TRUE(shown);
}

}  // namespace
