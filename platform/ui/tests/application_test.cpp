// The last-resort handler of the programs' application object: what escapes an event handler or
// a slot becomes the error box, and the program goes on.
#include <QCoreApplication>
#include <QObject>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/ui/application.hpp"
#include "platform/ui/scripted.hpp"
#include "platform/ui/ui.hpp"

namespace {

TEST(Application, AnExceptionEscapingASlotBecomesTheErrorBoxAndTheProgramGoesOn) {
  ASSERT_NE(dynamic_cast<ui::Application*>(QCoreApplication::instance()), nullptr);
  ui::ScriptedInteraction s;
  ui::InteractionScope use(s);
  s.expectError("No se puede leer la tabla.").expectError("Unknown error.").expectError("desde un botón");
  QObject target;
  int after = 0;
  // A queued call, a timer, and a button's slot connected without the guard.
  QMetaObject::invokeMethod(&target, [] { throw std::runtime_error("No se puede leer la tabla."); }, Qt::QueuedConnection);
  QTimer::singleShot(0, &target, [] { throw 7; });
  QMetaObject::invokeMethod(&target, [&] { ++after; }, Qt::QueuedConnection);
  QPushButton button;
  QObject::connect(&button, &QPushButton::clicked, [] { throw std::logic_error("desde un botón"); });
  QMetaObject::invokeMethod(&button, "click", Qt::QueuedConnection);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(s.verify(), "");
  ASSERT_EQ(s.shown().size(), 3u);
  EXPECT_EQ(s.shown()[0].kind, ui::Kind::Error);
  EXPECT_EQ(after, 1);
}

}  // namespace
