#include <QGuiApplication>
#include <QPushButton>
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/ui/scripted.hpp"
#include "platform/ui/ui.hpp"

namespace {

using ui::Kind;

TEST(Guard, AnExceptionBecomesOneErrorBoxAndFalse) {
  ui::ScriptedInteraction s;
  ui::InteractionScope use(s);
  s.expectError();
  bool afterThrow = false;
  const bool ok = ui::guard(nullptr, [&] {
    throw std::runtime_error("RunModule Overlay: file /w/a.rst not found");
    afterThrow = true;
  });
  EXPECT_FALSE(ok);
  EXPECT_FALSE(afterThrow);
  EXPECT_EQ(s.verify(), "");
  ASSERT_EQ(s.shown().size(), 1u);
  EXPECT_EQ(s.shown()[0].kind, Kind::Error);
  EXPECT_EQ(s.shown()[0].text, "RunModule Overlay: file /w/a.rst not found");
  EXPECT_EQ(s.shown()[0].buttons, ui::Buttons::Ok);
}

TEST(Guard, ErrorBoxIsCaptionedWithTheProgramsName) {
  const QString before = QGuiApplication::applicationDisplayName();
  QGuiApplication::setApplicationDisplayName("hydrocycle");
  ui::ScriptedInteraction s;
  ui::InteractionScope use(s);
  s.expectError();
  ui::guard(nullptr, [] { throw std::runtime_error("x"); });
  QGuiApplication::setApplicationDisplayName(before);
  ASSERT_EQ(s.shown().size(), 1u);
  EXPECT_EQ(s.shown()[0].caption, "hydrocycle");
}

TEST(Guard, AnythingThrownIsCaught) {
  ui::ScriptedInteraction s;
  ui::InteractionScope use(s);
  s.expectError("Unknown error.").expectError("Unknown error.");
  EXPECT_FALSE(ui::guard(nullptr, [] { throw 42; }));
  EXPECT_FALSE(ui::guard(nullptr, [] { throw std::runtime_error(""); }));
  EXPECT_EQ(s.verify(), "");
}

TEST(Guard, WorkThatCompletesShowsNothing) {
  ui::ScriptedInteraction s;
  ui::InteractionScope use(s);
  int runs = 0;
  EXPECT_TRUE(ui::guard(nullptr, [&] { ++runs; }));
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(s.shown().empty());
}

// Notes whether a wait cursor was still set when a box came up.
struct CursorWatch : ui::ScriptedInteraction {
  bool busyAtBox = false;
  ui::Answer show(const ui::Box& box) override {
    busyAtBox = QGuiApplication::overrideCursor() != nullptr;
    return ScriptedInteraction::show(box);
  }
};

TEST(Guard, TheNormalCursorComesBackBeforeTheErrorBox) {
  CursorWatch s;
  ui::InteractionScope use(s);
  s.expectError("disco lleno");
  ui::guard(nullptr, [&] {
    ui::BusyCursor busy;
    // A cursor the failed work left set (not held by a BusyCursor) is put back too.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    throw std::runtime_error("disco lleno");
  });
  EXPECT_FALSE(s.busyAtBox);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(s.verify(), "");
}

TEST(Guard, BusyCursorIsSetForItsLifetime) {
  ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
  {
    ui::BusyCursor busy;
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(Guard, ScriptErrorsReachTheTest) {
  ui::ScriptedInteraction s;  // nothing scripted: the box inside the work is unexpected
  ui::InteractionScope use(s);
  EXPECT_THROW(ui::guard(nullptr, [] { ui::message("no previsto"); }), ui::ScriptError);
  // An error box the test did not expect is not swallowed either.
  EXPECT_THROW(ui::guard(nullptr, [] { throw std::runtime_error("fallo"); }), ui::ScriptError);
}

TEST(Guard, ASlotThatFailsLeavesTheFormUsable) {
  ui::ScriptedInteraction s;
  ui::InteractionScope use(s);
  s.expectError("tabla").expectError("tabla");
  QPushButton btnYes("Aceptar");
  int clicks = 0;
  QObject::connect(&btnYes, &QPushButton::clicked, &btnYes, [&] {
    ui::guard(&btnYes, [&] {
      ++clicks;
      throw std::runtime_error("no such table: tabla");
    });
  });
  btnYes.click();
  btnYes.click();  // the form answers again after the failure
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(btnYes.isEnabled());
  EXPECT_EQ(s.verify(), "");
}

TEST(Progress, GoesToTheSinkInScopeAndIsSilentOtherwise) {
  ui::progress("sin destino", 1, 2);  // no sink: nothing happens
  std::vector<std::string> seen;
  {
    ui::ProgressScope scope([&](const std::string& text, long long done, long long total) {
      seen.push_back(text + " " + std::to_string(done) + "/" + std::to_string(total));
    });
    ui::progress("Interpolando", 3, 12);
    {
      ui::ProgressScope quiet(nullptr);
      ui::progress("oculto", 1, 1);
    }
    ui::progress("Guardando");
  }
  ui::progress("después", 1, 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"Interpolando 3/12", "Guardando 0/0"}));
}

}  // namespace
