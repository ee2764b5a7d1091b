// A task window's caller: hidden while the task window shows, back when it closes, unless the
// caller is gone or closing with the program.
#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

#include "platform/ui/screen.hpp"

namespace {

TEST(TaskCaller, HiddenOnShowBackOnCloseUnlessClosingOrGone) {
  QWidget caller;
  caller.resize(200, 100);
  caller.show();
  ui::hideCaller(&caller);
  EXPECT_FALSE(caller.isVisible());
  ui::bringBackCaller(&caller);
  EXPECT_TRUE(caller.isVisible());

  // Brought back at a place: its frame's top-left stands there.
  ui::hideCaller(&caller);
  ui::bringBackCaller(&caller, QPoint(0, 78));
  EXPECT_TRUE(caller.isVisible());
  EXPECT_EQ(caller.frameGeometry().topLeft(), QPoint(0, 78));

  // A caller closing with the program stays away.
  ui::hideCaller(&caller);
  ui::markClosing(&caller);
  ui::bringBackCaller(&caller, QPoint(0, 78));
  EXPECT_FALSE(caller.isVisible());

  // A caller that is gone is passed over.
  QPointer<QWidget> gone = new QWidget;
  delete gone.data();
  ui::hideCaller(gone);
  ui::bringBackCaller(gone);
  EXPECT_TRUE(gone.isNull());
}

}  // namespace
