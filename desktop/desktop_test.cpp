// The forms on a real desktop (run_on_desktop.sh: Xvfb at 1366 x 768 with openbox): every box,
// picker, sub-form and map window a form opens stands in front of it, whole on the screen and
// uncovered, as the window manager stacks it (_NET_CLIENT_LIST_STACKING); a question asked late in
// a run is answered; windows come back where they were.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cequeau/WtrCqu.hpp"
#include "health/Hlt.hpp"
#include "health/HltPrp.hpp"
#include "health/measure_inputs.hpp"
#include "hydrocycle/HdrCcl.hpp"
#include "hydrocycle/HdrCcl_Prc.hpp"
#include "hydrocycle_refet/CclEvp.hpp"
#include "hydrocycle_refet/WtrCcl.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/progress_dialog.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/ui.hpp"
#include "tabletools/CnvTblVlx.hpp"
#include "tabletools/FldSpr.hpp"
#include "tabletools/Prp.hpp"
#include "tabletools/TblMrg.hpp"
#include "tabletools/TblNdt.hpp"
#include "tools/demo_data/demo_data.hpp"
#include "waterpop/WtrPpl.hpp"

namespace fs = std::filesystem;

namespace {

fs::path demoFolder;  // the demo working folder, written once for the program

QString run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(5000);
  return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The client windows from bottom to top, as the window manager stacks them.
std::vector<WId> stacking() {
  const QString out = run("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
  std::vector<WId> ids;
  const auto hash = out.indexOf(QLatin1Char('#'));
  if (hash < 0) return ids;
  for (const QString& part : out.mid(hash + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    bool ok = false;
    const WId id = part.trimmed().toULongLong(&ok, 16);
    if (ok) ids.push_back(id);
  }
  return ids;
}

QString property(const QWidget* w, const char* atom) {
  return run("xprop", {"-id", QString::number(w->window()->winId()), QString::fromLatin1(atom)});
}

// Lets the program and the window manager work for about `ms`.
void pause(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

int indexOf(const std::vector<WId>& stack, const QWidget* w) {
  for (std::size_t i = 0; i < stack.size(); ++i)
    if (stack[i] == w->window()->winId()) return int(i);
  return -1;
}

// The window's frame as the window manager has it: the client area (xwininfo) grown by the frame's
// extents (_NET_FRAME_EXTENTS); empty when the window manager has not framed it yet.
QRect frameOf(const QWidget* w) {
  const QString info = run("xwininfo", {"-id", QString::number(w->window()->winId())});
  auto number = [&](const char* label) {
    const auto at = info.indexOf(QLatin1String(label));
    if (at < 0) return -1;
    return info.mid(at + qsizetype(std::strlen(label))).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
  };
  const int x = number("Absolute upper-left X:"), y = number("Absolute upper-left Y:");
  const int width = number("Width:"), height = number("Height:");
  const QString extents = property(w, "_NET_FRAME_EXTENTS");
  const auto eq = extents.indexOf(QLatin1Char('='));
  if (eq < 0 || width <= 0) return {};
  const QStringList e = extents.mid(eq + 1).split(QLatin1Char(','));
  if (e.size() != 4) return {};
  const int left = e[0].trimmed().toInt(), right = e[1].trimmed().toInt(), top = e[2].trimmed().toInt(),
            bottom = e[3].trimmed().toInt();
  return QRect(x - left, y - top, width + left + right, height + top + bottom);
}

// Waits until the window manager has mapped `w`, framed it and its frame stands still (generously:
// the group runs on loaded build machines too).
bool waitMapped(QWidget* w, int ms = 15000) {
  QElapsedTimer t;
  t.start();
  QRect last;
  int still = 0;
  while (t.elapsed() < ms) {
    pause(40);
    if (!w->isVisible() || indexOf(stacking(), w) < 0) continue;
    const QRect frame = frameOf(w);
    if (!frame.isEmpty() && frame == last) {
      if (++still >= 2) return true;
    } else {
      still = 0;
      last = frame;
    }
  }
  return false;
}

// The top left corner of `w`'s frame once it is `expected`, or where it stands after a few seconds:
// a window placed before the window manager framed it is put right once it is framed.
QPoint settledCorner(QWidget* w, const QPoint& expected, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  QPoint corner = frameOf(w).topLeft();
  while (corner != expected && t.elapsed() < ms) {
    pause(50);
    corner = frameOf(w).topLeft();
  }
  return corner;
}

std::string text(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

// `top` lies above `opener` (when given), is owned by it (transient for it) when `owned`, lies whole
// within the screen's available area, buttons included, and no window above it covers any of it.
void expectInFront(QWidget* top, QWidget* opener, const std::string& what, bool owned = true) {
  SCOPED_TRACE(what);
  ASSERT_TRUE(waitMapped(top)) << "not shown by the window manager";
  const std::vector<WId> stack = stacking();
  const int t = indexOf(stack, top);
  if (opener) {
    const int o = indexOf(stack, opener);
    ASSERT_GE(o, 0) << "the opener is not on the screen";
    EXPECT_GT(t, o) << "under the window that opened it";
    if (owned) {
      EXPECT_TRUE(property(top, "WM_TRANSIENT_FOR").contains(QStringLiteral("0x%1").arg(opener->window()->winId(), 0, 16)))
          << "not owned by the window that opened it: " << property(top, "WM_TRANSIENT_FOR").toStdString();
    }
  }
  const QRect frame = frameOf(top);
  const QRect available = top->screen()->availableGeometry();
  EXPECT_TRUE(available.contains(frame)) << "frame " << text(frame) << " outside " << text(available);
  for (std::size_t i = std::size_t(t) + 1; i < stack.size(); ++i) {
    QWidget* above = QWidget::find(stack[i]);
    if (above && above->isVisible()) {
      EXPECT_FALSE(frameOf(above).intersects(frame))
          << "covered by \"" << above->windowTitle().toStdString() << "\" at " << text(frameOf(above));
    }
  }
  EXPECT_FALSE(property(top, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_HIDDEN"))) << "minimised";
}

// Runs `trigger`, which opens a modal box or picker and waits for its answer; once the box is up,
// `look` checks it, then the box is answered with its default button (pickers: cancelled).
void withModal(const std::function<void()>& trigger, const std::function<void(QWidget*)>& look) {
  bool seen = false;
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (seen || !modal || qobject_cast<ui::ProgressDialog*>(modal)) return;
    seen = true;
    poll.stop();
    look(modal);
    if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->defaultButton())
      box->defaultButton()->click();
    else if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
  });
  poll.start();
  trigger();
  poll.stop();
  EXPECT_TRUE(seen) << "no box was shown";
}

template <class T>
T* shown() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
  return nullptr;
}

std::string file(const char* name) { return (demoFolder / name).string(); }

class Desktop : public ::testing::Test {
 protected:
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) w->hide();
    pause(100);
  }
};

// table2points: the "Mensaje" box of a file that is not a table, and the "|" field separation dialog.
TEST_F(Desktop, TableToPointsBoxAndSplitDialog) {
  tabletools::TfrmCnvTblVlx form;
  form.show();
  ASSERT_TRUE(waitMapped(&form));
  withModal([&] { form.openInput(file("dem.rst")); },
            [&](QWidget* box) { expectInFront(box, &form, "\"no es una tabla\" box"); });
  ui::guard(&form, [&] { form.btnFldSprClick(true); });  // as the button's connection runs it
  auto* split = shown<tabletools::TfrmFldSpr>();
  ASSERT_NE(split, nullptr);
  expectInFront(split, &form, "\"|\" dialog");
  split->close();
}

// timeprep: the "Mensaje" box of a file that is not a table, in front of the on-top form.
TEST_F(Desktop, TimePrepBox) {
  tabletools::TfrmTblNdt form;
  form.show();
  ASSERT_TRUE(waitMapped(&form));
  withModal([&] { form.openInput(file("dem.rst")); },
            [&](QWidget* box) { expectInFront(box, &form, "\"no es una tabla\" box"); });
}

// datastruct: the preparation form is not on top; "+" opens the row union in front of it, and the
// extent check's message box stands in front of it too.
TEST_F(Desktop, DataStructRowUnionAndExtentMessage) {
  tabletools::TfrmPrp form;
  EXPECT_FALSE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  form.show();
  ASSERT_TRUE(waitMapped(&form));
  form.btnTblMrgClick();
  auto* merge = shown<tabletools::TfrmTblMrg>();
  ASSERT_NE(merge, nullptr);
  expectInFront(merge, &form, "row union form");
  merge->close();
  pause(100);
  withModal([&] { form.openExtent(file("hidrometricas.vct")); },
            [&](QWidget* box) { expectInFront(box, &form, "\"must be Polygon\" box"); });
  ASSERT_TRUE(form.openInput(file("casos.mdb")));
  ui::guard(&form, [&] { form.btnFldSprClick(); });
  auto* split = shown<tabletools::TfrmFldSpr>();
  ASSERT_NE(split, nullptr);
  expectInFront(split, &form, "\"|\" dialog");
  split->close();
}

// healthchain: the preparation form minimises itself for a pick; the picker shows, raised.
TEST_F(Desktop, HealthPickerShowsWhileItsFormIsMinimised) {
  tabletools::TfrmPrp form(nullptr, tabletools::Preparation::Health);
  EXPECT_FALSE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  form.show();
  ASSERT_TRUE(waitMapped(&form));
  health::InputCollection c;
  withModal([&] { health::pickInputCollection(&form, demoFolder.string(), c); },
            [&](QWidget* picker) { expectInFront(picker, nullptr, "picker"); });
  pause(200);
  EXPECT_FALSE(form.isMinimized());
  ASSERT_TRUE(waitMapped(&form));
  // The extent's kind check after the pick.
  withModal([&] { form.openExtent(file("hidrometricas.vct")); },
            [&](QWidget* box) { expectInFront(box, &form, "\"must be Polygon\" box"); });
}

// cequeaulink: a question asked by a command's work goes to the form, and an answer given after
// the progress dialog was due comes back to the work.
TEST_F(Desktop, QuestionOfARunningCommand) {
  cequeau::TfrmWtrCqu form;
  form.show();
  ASSERT_TRUE(waitMapped(&form));
  ui::Answer answer = ui::Answer::No;
  withModal(
      [&] {
        ui::runCommand(&form, nullptr, [&] {
          answer = ui::question("Total de cuadros enteros para CEQUeau: 120. ¿Continuar?", "Mensaje",
                                ui::Buttons::YesNo);
        });
      },
      [&](QWidget* box) {
        pause(700);  // the user reads: the progress dialog is due meanwhile
        expectInFront(box, &form, "question of the work");
        EXPECT_EQ(QApplication::activeModalWidget(), box);
      });
  EXPECT_EQ(answer, ui::Answer::Yes);
  // The closing message of the handler, once the run has ended.
  withModal([&] { ui::guard(&form, [] { ui::message("Malla de cuadros terminada."); }); },
            [&](QWidget* box) { expectInFront(box, &form, "closing message"); });
}

// hydrocycle: a map window opened by a task form's command stands beside the form, in front of
// it, and shows its map while the run goes on.
TEST_F(Desktop, MapWindowOfARunningCommand) {
  hydrocycle::TfrmPrc form;
  form.show();
  ASSERT_TRUE(waitMapped(&form));
  ui::runCommand(&form, nullptr, [&] {
    gis::Engine::instance().DisplayFile("dem", "", 0);
    ui::onGuiThread([&] {
      QWidget* map = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("gis::MapWindow")) map = w;
      ASSERT_NE(map, nullptr);
      expectInFront(map, &form, "map window");
      pause(300);
      const QRect g = map->geometry();
      const QImage seen = map->screen()->grabWindow(0, g.x(), g.y(), g.width(), g.height()).toImage();
      QSet<QRgb> colours;
      for (int y = 0; y < seen.height(); y += 4)
        for (int x = 0; x < seen.width(); x += 4) colours.insert(seen.pixel(x, y));
      EXPECT_GT(colours.size(), 8) << "the map window is not painted during the run";
      map->close();
    });
  });
}

// Window details: no maximise box where the forms have none; a hub placed again while hidden comes
// back where it was.
TEST_F(Desktop, MaximiseBoxesAndPlacementOnReturn) {
  refet::TfrmWtrCcl hub;
  refet::TfrmCclEvp evp;
  waterpop::TfrmWtrPpl pop;
  for (QWidget* w : std::initializer_list<QWidget*>{&hub, &evp, &pop}) {
    w->show();
    ASSERT_TRUE(waitMapped(w));
    EXPECT_FALSE(property(w, "_NET_WM_ALLOWED_ACTIONS").contains(QStringLiteral("MAXIMIZE")))
        << w->windowTitle().toStdString();
  }
  evp.hide();
  pop.hide();
  // hydrocycle2's hub, 70 pixels from the top, hides for a task form and comes back where it was
  // when the form closes.
  const QPoint before = frameOf(&hub).topLeft();
  EXPECT_EQ(before.y(), 70);
  for (int choice : {0, 2}) {
    SCOPED_TRACE(choice);
    hub.cmbGpr->setCurrentIndex(choice);
    QWidget* form = hub.btnGprClick();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(waitMapped(form));
    form->close();
    pause(300);
    ASSERT_TRUE(waitMapped(&hub));
    EXPECT_EQ(settledCorner(&hub, before), before);
  }
}

// Forms open where their placement puts their frame: hydrocycle's "Datos climatológicos" at 0, 78
// as the other task forms, with the width it has there; healthchain's preparation at 0, 70.
TEST_F(Desktop, TaskFormsOpenWhereTheirFrameIsPlaced) {
  hydrocycle::TfrmCclHdr hub;
  hub.show();
  ASSERT_TRUE(waitMapped(&hub));
  QWidget* rain = hub.lblPrcClick();
  ASSERT_TRUE(waitMapped(rain));
  EXPECT_EQ(settledCorner(rain, QPoint(0, 78)), QPoint(0, 78));
  rain->close();
  pause(200);
  hub.show();
  ASSERT_TRUE(waitMapped(&hub));
  QWidget* climate = hub.lblDtsClmClick();
  ASSERT_TRUE(waitMapped(climate));
  EXPECT_EQ(settledCorner(climate, QPoint(0, 78)), QPoint(0, 78));
  const int width = frameOf(climate).width();
  pause(300);
  EXPECT_EQ(frameOf(climate).width(), width);
  climate->close();
  pause(200);

  health::TfrmHlt healthHub;
  healthHub.show();
  ASSERT_TRUE(waitMapped(&healthHub));
  QWidget* preparation = healthHub.btnHltPrpClick();
  ASSERT_TRUE(waitMapped(preparation));
  EXPECT_EQ(settledCorner(preparation, QPoint(0, 70)), QPoint(0, 70));
  preparation->close();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  const fs::path folder = fs::temp_directory_path() / ("hydrosuite-desktop-" + std::to_string(QCoreApplication::applicationPid()));
  fs::create_directories(folder);
  demoFolder = folder;
  demo::writeDemoFolder(folder);
  gis::Settings s = gis::Engine::instance().settings();
  s.workingFolder = folder.string() + "/";
  gis::Engine::instance().setSettings(s);
  const int result = RUN_ALL_TESTS();
  std::error_code ec;
  fs::remove_all(folder, ec);
  return result;
}
