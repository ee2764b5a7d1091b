// The forms on a real desktop (run_on_desktop.sh: Xvfb at 1366 x 768 with openbox): every box,
// picker and sub-form a form opens stands in front of it, whole on the screen and uncovered, as the
// window manager stacks it (_NET_CLIENT_LIST_STACKING); a map window stands apart, beside its form,
// never over the form's buttons for good, and minimised without its form; a question asked late in
// a run is answered; windows come back where they were.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressBar>
#include <QProcess>
#include <QLineEdit>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cequeau/WtrCqu.hpp"
#include "health/Hlt.hpp"
#include "health/HltPrp.hpp"
#include "health/measure_inputs.hpp"
#include "hydrocycle/HdrCcl.hpp"
#include "hydrocycle/HdrCcl_Evp.hpp"
#include "hydrocycle/HdrCcl_Prc.hpp"
#include "hydrocycle/evp_command.hpp"
#include "hydrocycle_refet/CclEvp.hpp"
#include "hydrocycle_refet/WtrCcl.hpp"
#include "platform/base/testing/folders.hpp"
#include "platform/base/testing/other_program.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/mapview/map_window.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/progress_dialog.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/testing.hpp"
#include "platform/ui/ui.hpp"
#include "tabletools/CnvTblVlx.hpp"
#include "tabletools/FldSpr.hpp"
#include "tabletools/Prp.hpp"
#include "tabletools/TblMrg.hpp"
#include "tabletools/TblNdt.hpp"
#include "terrain/RvrPrc.hpp"
#include "terrain/Sol.hpp"
#include "terrain/WtrRdr.hpp"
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

// The part of `w`'s frame that no window above it covers, as the window manager stacks them.
QRegion uncovered(const QWidget* w) {
  const std::vector<WId> stack = stacking();
  const int at = indexOf(stack, w);
  if (at < 0) return {};
  QRegion region(frameOf(w));
  for (std::size_t i = std::size_t(at) + 1; i < stack.size(); ++i)
    if (QWidget* above = QWidget::find(stack[i]); above && above->isVisible()) region -= frameOf(above);
  return region;
}

// The windows above `w` that cover part of `area` (screen coordinates), by title.
std::vector<std::string> coveringWindows(const QWidget* w, const QRect& area) {
  std::vector<std::string> out;
  const std::vector<WId> stack = stacking();
  const int at = indexOf(stack, w);
  for (std::size_t i = std::size_t(at) + 1; at >= 0 && i < stack.size(); ++i)
    if (QWidget* above = QWidget::find(stack[i]); above && above->isVisible() && frameOf(above).intersects(area))
      out.push_back(above->windowTitle().toStdString());
  return out;
}

// The window's client area on the screen, as the window manager has it.
QRect clientOf(const QWidget* w) {
  const QRect frame = frameOf(w);
  const QString extents = property(w, "_NET_FRAME_EXTENTS");
  const QStringList e = extents.mid(extents.indexOf(QLatin1Char('=')) + 1).split(QLatin1Char(','));
  if (frame.isEmpty() || e.size() != 4) return {};
  return frame.adjusted(e[0].trimmed().toInt(), e[2].trimmed().toInt(), -e[1].trimmed().toInt(), -e[3].trimmed().toInt());
}

// Every button and text box shown on `form` lies where no window above the form covers it.
void expectControlsUncovered(QWidget* form, const std::string& what) {
  SCOPED_TRACE(what);
  const QPoint origin = clientOf(form).topLeft();
  int seen = 0;
  for (QWidget* control : form->findChildren<QWidget*>()) {
    if (!control->isVisible() || !(qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control))) continue;
    ++seen;
    const QRect there(origin + control->mapTo(form, QPoint(0, 0)), control->size());
    const std::vector<std::string> covering = coveringWindows(form, there);
    const auto* button = qobject_cast<QAbstractButton*>(control);
    EXPECT_TRUE(covering.empty()) << (button ? "button \"" + button->text().toStdString() + "\"" : std::string("text box"))
                                  << " at " << text(there) << " covered by \"" << covering.front() << "\"";
  }
  EXPECT_GT(seen, 0) << "no control found";
}

// `map` is a window apart: mapped, not owned by any window, at least a part of it on the screen
// uncovered, within the screen's available area.
void expectMapApart(QWidget* map, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_TRUE(waitMapped(map)) << "not shown by the window manager";
  EXPECT_TRUE(property(map, "WM_TRANSIENT_FOR").contains(QStringLiteral("not found")))
      << "owned by another window: " << property(map, "WM_TRANSIENT_FOR").toStdString();
  const QRect frame = frameOf(map);
  EXPECT_TRUE(map->screen()->availableGeometry().contains(frame)) << "frame " << text(frame);
  EXPECT_FALSE(uncovered(map).isEmpty()) << "wholly covered";
  EXPECT_FALSE(property(map, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_HIDDEN"))) << "minimised";
}

// The map windows shown now, oldest first.
std::vector<QWidget*> shownMaps() {
  std::vector<QWidget*> out;
  for (gis::MapWindow* m : gis::mapWindows())
    if (m->isVisible()) out.push_back(m);
  return out;
}

// Distinct colours in the uncovered part of the map's drawing, as the screen shows it.
int coloursDrawn(gis::MapWindow* map) {
  const QRect canvas(clientOf(map).topLeft() + map->canvas()->mapTo(map, QPoint(0, 0)), map->canvas()->size());
  QRect largest;
  for (const QRect& r : uncovered(map) & QRegion(canvas))
    if (r.width() * r.height() > largest.width() * largest.height()) largest = r;
  if (largest.isEmpty()) return 0;
  const QImage seen =
      map->screen()->grabWindow(0, largest.x(), largest.y(), largest.width(), largest.height()).toImage();
  QSet<QRgb> colours;
  for (int y = 0; y < seen.height(); y += 3)
    for (int x = 0; x < seen.width(); x += 3) colours.insert(seen.pixel(x, y));
  return int(colours.size());
}

// Waits until the window manager has `w` minimised (_NET_WM_STATE_HIDDEN) or not, as `hidden` says.
bool waitHidden(QWidget* w, bool hidden, int ms = 15000) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    if (property(w, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_HIDDEN")) == hidden) return true;
    pause(40);
  }
  return false;
}

void closeMaps() {
  for (gis::MapWindow* m : gis::mapWindows()) m->close();
  pause(50);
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

// hydrocycle: a map window opened by a task form's command stands apart, beside the form, on the
// screen and at least partly uncovered, and shows its map while the run goes on.
TEST_F(Desktop, MapWindowOfARunningCommand) {
  hydrocycle::TfrmPrc form;
  form.show();
  ASSERT_TRUE(waitMapped(&form));
  ui::runCommand(&form, nullptr, [&] {
    gis::Engine::instance().DisplayFile("dem", "", 0);
    ui::onGuiThread([&] {
      ASSERT_EQ(shownMaps().size(), 1u);
      auto* map = static_cast<gis::MapWindow*>(shownMaps().front());
      expectMapApart(map, "map window");
      EXPECT_GT(coloursDrawn(map), 8) << "the map window is not painted during the run";
    });
  });
  expectControlsUncovered(&form, "the form after the run");
  closeMaps();
}

// mainstream: the elevation model's map opens beside the on-top form, none of the form's buttons
// under it; minimising the map leaves the form on the screen.
TEST_F(Desktop, MainstreamMapBesideItsFormAndMinimisedAlone) {
  terrain::TFrmRvrPrc mainstream;
  QWidget* form = &mainstream;
  EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
  form->show();
  ASSERT_TRUE(waitMapped(form));
  {
    ui::testing::ScriptedUi ui;
    ui.choosePickFile(file("dem.rst"));
    ui::guard(form, [&] { mainstream.btnAltClick(); });
  }
  ASSERT_EQ(shownMaps().size(), 1u);
  QWidget* map = shownMaps().front();
  expectMapApart(map, "elevation map");
  ASSERT_TRUE(waitMapped(form));
  expectControlsUncovered(form, "mainstream's form");
  map->showMinimized();
  ASSERT_TRUE(waitHidden(map, true)) << "the map was not minimised";
  EXPECT_TRUE(waitMapped(form, 2000)) << "the form went with its map";
  EXPECT_FALSE(property(form, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_HIDDEN"))) << "form minimised";
  EXPECT_TRUE(form->isVisible());
  closeMaps();
}

// hydrocycle's "Evapotranspiración" over a group of three zones: its run opens four maps beside
// the form, each a title bar's height below the one before, none on another and none further over
// the form than the first; the on-top form keeps "Aceptar" and "Cerrar" in front.
TEST_F(Desktop, EvapotranspirationZoneMapsCascade) {
  hydrocycle::TfrmEvp form;
  form.show();
  ASSERT_TRUE(waitMapped(&form));
  const std::string w = demoFolder.string() + "/";
  hydrocycle::EvpRequest r;
  r.workingFolder = w;
  r.mode = hydrocycle::EvpMode::Monthly;
  r.collection = w + "estaciones.vlx";
  r.months = {"TEne", "TFeb", "TMar", "TAbr", "TMay", "TJun", "TJul", "TAgo", "TSep", "TOct", "TNov", "TDic"};
  r.zone = {hydrocycle::ZoneKind::Group, w, "zonas", w + "zonas.rgf"};
  r.resultDatabase = "balance_escritorio";
  r.result = "EtoEsc";
  ui::runCommand(&form, nullptr, [&] { hydrocycle::RunEvp(r); });
  const std::vector<QWidget*> maps = shownMaps();
  ASSERT_EQ(maps.size(), 4u);
  std::vector<QRect> frames;
  for (QWidget* map : maps) {
    expectMapApart(map, map->windowTitle().toStdString());
    frames.push_back(frameOf(map));
  }
  const int step = clientOf(maps.front()).top() - frames.front().top();  // a title bar's height
  const QRect formFrame = frameOf(&form);
  const QRect firstUnder = frames.front() & formFrame;
  for (std::size_t i = 1; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i].top() - frames[i - 1].top(), step) << text(frames[i]) << " after " << text(frames[i - 1]);
    const QRect under = frames[i] & formFrame;
    EXPECT_LE(std::max(under.width(), 0), std::max(firstUnder.width(), 0)) << text(frames[i]) << " deeper over the form";
    EXPECT_LE(std::max(under.height(), 0), std::max(firstUnder.height(), 0)) << text(frames[i]) << " deeper over the form";
  }
  ASSERT_TRUE(waitMapped(&form));
  expectControlsUncovered(&form, "Evapotranspiración");
  closeMaps();
}

// The same run five times, its maps left open (the form lies over their left part and stays on
// top): while the column beside the form has room, after the first four runs, every map shows part
// of its title bar, a title bar's height wide at least, where the user can take it. The fifth run's
// maps each hide the fewest title bars they can, at the column's foot: the fifteen oldest and the
// newest stay in sight, 17 title bars at least (window_apart_test counts 17 with frames 4 pixels
// shorter than openbox's; here a sliver of a title bar a few rows high may count too).
TEST_F(Desktop, EvapotranspirationZoneMapsOfFiveRunsHideTheFewestTitles) {
  hydrocycle::TfrmEvp form;
  form.show();
  ASSERT_TRUE(waitMapped(&form));
  const std::string w = demoFolder.string() + "/";
  for (int runs = 1; runs <= 5; ++runs) {
    SCOPED_TRACE("run " + std::to_string(runs));
    hydrocycle::EvpRequest r;
    r.workingFolder = w;
    r.mode = hydrocycle::EvpMode::Monthly;
    r.collection = w + "estaciones.vlx";
    r.months = {"TEne", "TFeb", "TMar", "TAbr", "TMay", "TJun", "TJul", "TAgo", "TSep", "TOct", "TNov", "TDic"};
    r.zone = {hydrocycle::ZoneKind::Group, w, "zonas", w + "zonas.rgf"};
    r.resultDatabase = "balance_cinco";
    r.result = "EtoCinco" + std::to_string(runs);
    ui::runCommand(&form, nullptr, [&] { hydrocycle::RunEvp(r); });
    const std::vector<QWidget*> maps = shownMaps();
    ASSERT_EQ(maps.size(), std::size_t(4 * runs));
    for (std::size_t i = maps.size() - 4; i < maps.size(); ++i) ASSERT_TRUE(waitMapped(maps[i]));
    // Frames and stacking read once: nothing moves meanwhile.
    const std::vector<WId> stack = stacking();
    std::map<const QWidget*, QRect> frames;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible() && indexOf(stack, window) >= 0) frames[window] = frameOf(window);
    const int titleHeight = clientOf(maps.front()).top() - frames[maps.front()].top();
    std::vector<bool> inSight;
    std::string seen;
    for (QWidget* map : maps) {
      const QRect frame = frames[map];
      QRegion title(QRect(frame.topLeft(), QSize(frame.width(), titleHeight)));
      for (const auto& [window, above] : frames)
        if (indexOf(stack, window) > indexOf(stack, map)) title -= above;
      int widest = 0;
      for (const QRect& part : title) widest = std::max(widest, part.width());
      inSight.push_back(widest >= titleHeight);
      seen += "\n  " + map->windowTitle().toStdString() + " at " + text(frame) + (inSight.back() ? "" : ", title out of sight");
    }
    SCOPED_TRACE(seen);
    for (std::size_t i = 0; i < maps.size(); ++i)
      if (runs < 5 || i < 15 || i + 1 == maps.size()) {
        EXPECT_TRUE(inSight[i]) << "map " << i + 1 << " of " << maps.size();
      }
    if (runs == 5) {
      EXPECT_GE(std::count(inSight.begin(), inSight.end(), true), 17);
    }
  }
  ASSERT_TRUE(waitMapped(&form));
  expectControlsUncovered(&form, "Evapotranspiración");
  closeMaps();
}

// hydrocycle's "Precipitación": the zone raster's map opens beside the form, none of the form's
// buttons and result boxes under it.
TEST_F(Desktop, PrecipitationZoneMapLeavesTheFormsButtons) {
  hydrocycle::TfrmPrc form;
  form.show();
  ASSERT_TRUE(waitMapped(&form));
  {
    ui::testing::ScriptedUi ui;
    ui.choosePickFile(file("estaciones.vlx"));
    ui::guard(&form, [&] { form.btnVlxInClick(); });
    ui.choosePickFile(file("zonas.rst"));
    ui::guard(&form, [&] { form.btnRgnRstClick(); });
  }
  ASSERT_EQ(shownMaps().size(), 1u);
  expectMapApart(shownMaps().front(), "zone map");
  ASSERT_TRUE(waitMapped(&form));
  expectControlsUncovered(&form, "Precipitación");
  closeMaps();
}

// radarrain's form stays in the middle of the screen and not on top: the map of its CEQUeau squares
// lies over the side of the form where it covers none of its buttons and boxes.
TEST_F(Desktop, RadarRainSquaresMapLeavesTheFormsButtons) {
  terrain::TfrmRdr form;
  EXPECT_FALSE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  form.show();
  ASSERT_TRUE(waitMapped(&form));
  // Six by five squares of 5 km over the demo's valley, numbered column x 100 + line from 10, 10.
  gis::Frame squares;
  squares.cols = 6;
  squares.rows = 5;
  squares.minX = 540000, squares.maxX = 570000, squares.minY = 2130000, squares.maxY = 2155000;
  squares.refSystem = "utm-14n";
  std::vector<float> numbers;
  for (int row = 0; row < squares.rows; ++row)
    for (int col = 0; col < squares.cols; ++col) numbers.push_back(float((10 + col) * 100 + 10 + squares.rows - 1 - row));
  gis::writeRaster(demoFolder / "cuadros.rst", squares, gis::DataType::Integer, std::span<const float>(numbers));
  {
    ui::testing::ScriptedUi ui;
    ui.choosePickFile(file("cuadros.rst"));
    ui::guard(&form, [&] { form.btnExtRstClick(); });
  }
  ASSERT_EQ(shownMaps().size(), 1u);
  expectMapApart(shownMaps().front(), "squares map");
  ASSERT_TRUE(waitMapped(&form));
  expectControlsUncovered(&form, "radarrain's form");
  closeMaps();
}

// healthchain's preparation form does not stay on top: a map that must lie over part of it (the
// form wide in the middle of the screen) comes in front, and one click on the form brings the form
// back in front of it.
TEST_F(Desktop, OneClickBringsAFormInFrontOfItsMap) {
  tabletools::TfrmPrp form(nullptr, tabletools::Preparation::Health);
  EXPECT_FALSE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  form.show();
  ASSERT_TRUE(waitMapped(&form));
  // No side of the screen with room for a map beside it.
  const QSize frame = frameOf(&form).size();
  const QRect available = form.screen()->availableGeometry();
  ui::placeOnScreen(&form, {available.center().x() - frame.width() / 2, available.top() + 60});
  ASSERT_TRUE(waitMapped(&form));
  const QRect formFrame = frameOf(&form);
  ASSERT_LT(std::max(formFrame.left() - available.left(), available.right() - formFrame.right()), ui::kLeastApartWidth);
  ui::guard(&form, [&] { gis::Engine::instance().DisplayFile("dem", "", 0); });
  ASSERT_EQ(shownMaps().size(), 1u);
  QWidget* map = shownMaps().front();
  expectMapApart(map, "map over the form");
  ASSERT_TRUE(frameOf(map).intersects(formFrame));
  ASSERT_GT(indexOf(stacking(), map), indexOf(stacking(), &form));
  // A point of the form's client area that the map leaves uncovered and no control takes.
  const QRect client = clientOf(&form);
  const QRegion free = QRegion(client) - frameOf(map);
  QPoint at;
  for (int y = client.top() + 4; y < client.bottom() && at.isNull(); y += 6)
    for (int x = client.left() + 4; x < client.right() && at.isNull(); x += 6) {
      const QPoint p(x, y);
      QWidget* under = form.childAt(p - client.topLeft());
      if (free.contains(p) && !qobject_cast<QAbstractButton*>(under) && !qobject_cast<QLineEdit*>(under) &&
          !qobject_cast<QComboBox*>(under))
        at = p;
    }
  ASSERT_FALSE(at.isNull()) << "no free point of the form";
  run("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
  QElapsedTimer t;
  t.start();
  while (indexOf(stacking(), &form) < indexOf(stacking(), map) && t.elapsed() < 15000) pause(40);
  EXPECT_GT(indexOf(stacking(), &form), indexOf(stacking(), map)) << "the form is still under its map";
  expectControlsUncovered(&form, "the preparation form after a click");
  closeMaps();
}

// solarrad while another program holds the working folder (its user has left a question of its
// own unanswered): "Aceptar" waits, saying so in a box in front of the form with the folder named
// whole, and on the form's own progress line whole too; one real click on the box's "Cancelar"
// gives the run up: no other box, the form as it was, nothing in the folder changed.
TEST_F(Desktop, AWaitForTheWorkingFolderIsGivenUpWithOneClick) {
  terrain::TfrmSol form;
  form.show();
  ASSERT_TRUE(waitMapped(&form));
  {
    ui::testing::ScriptedUi ui;
    ui.choosePickFile(file("dem.rst"));
    ui::guard(&form, [&] { form.btnInpDEMClick(); });
  }
  closeMaps();
  ASSERT_TRUE(form.btnYes->isEnabled());
  const std::string folder = demoFolder.string() + "/";
  const QString waiting = QString::fromStdString("Esperando a que otro programa termine en la carpeta de trabajo " + folder);
  testsupport::OtherProgram other(std::string(SUITE_BINARY_DIR) + "/tests/folder_hold_peer", {"hold", folder});
  ASSERT_EQ(other.line(), "held");
  const auto before = testsupport::folderBytes(demoFolder);
  bool seen = false, clicked = false;
  std::vector<std::string> boxes;
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* box = shown<QMessageBox>()) {
      boxes.push_back(box->text().toStdString());
      box->done(QMessageBox::Ok);
    }
    auto* wait = shown<ui::FolderWaitDialog>();
    if (seen || !wait) return;
    seen = true;
    expectInFront(wait, &form, "the wait's box");
    EXPECT_EQ(wait->text(), waiting);
    for (QLabel* label : wait->findChildren<QLabel*>())
      EXPECT_LE(label->heightForWidth(label->width()), label->height()) << "a line of the box is cut";
    EXPECT_EQ(form.lblStp->text(), waiting);
    EXPECT_TRUE(form.lblStp->isVisible());
    EXPECT_LE(form.lblStp->heightForWidth(form.lblStp->width()), form.lblStp->height()) << "the form's line is cut";
    const QRect line(form.lblStp->mapTo(form.grbPrm, QPoint(0, 0)), form.lblStp->size());
    EXPECT_TRUE(form.grbPrm->contentsRect().contains(line))
        << "the form's line " << text(line) << " is cut by its group " << text(form.grbPrm->contentsRect());
    for (QWidget* row : {static_cast<QWidget*>(form.prgOut), static_cast<QWidget*>(form.cmbTmp)}) {
      const QRect other(row->mapTo(form.grbPrm, QPoint(0, 0)), row->size());
      EXPECT_FALSE(other.intersects(line)) << "the form's line " << text(line) << " lies over " << text(other);
    }
    QPushButton* cancel = wait->cancelButton();
    ASSERT_EQ(cancel->text(), "Cancelar");
    const QPoint at = clientOf(wait).topLeft() + cancel->mapTo(wait, cancel->rect().center());
    run("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    clicked = true;
  });
  QTimer rescue;  // a wait never shown, or a click that does nothing, does not hold the group for ever
  rescue.setSingleShot(true);
  QObject::connect(&rescue, &QTimer::timeout, [&] { other.send(""); });
  rescue.start(60000);
  poll.start();
  const QSize sizeBefore = form.size();
  form.btnYes->click();  // as the user clicks it: through its guard
  poll.stop();
  const bool rescued = !rescue.isActive();
  rescue.stop();
  EXPECT_TRUE(seen) << "no box said what the run waits for";
  EXPECT_TRUE(clicked);
  EXPECT_FALSE(rescued) << "the click on Cancelar did not end the wait";
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_TRUE(form.btnYes->isEnabled());
  EXPECT_FALSE(form.lblStp->isVisible());
  EXPECT_FALSE(form.prgOut->isVisible());
  pause(300);
  EXPECT_EQ(form.size(), sizeBefore) << "the form keeps the size its wait gave it";
  const std::vector<std::string> changed = testsupport::folderDifferences(before, testsupport::folderBytes(demoFolder));
  EXPECT_TRUE(changed.empty()) << changed.front();
  EXPECT_TRUE(other.send(""));  // it held the folder all along
  EXPECT_EQ(other.exitCode(), 0);
  expectControlsUncovered(&form, "the form after the wait");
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
