#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "platform/ui/qt_interaction.hpp"

namespace {

using ui::Answer;
using ui::Buttons;
using ui::Kind;

// Remembers the box the interaction would show instead of showing it.
struct Capture : ui::QtInteraction {
  ui::Box last;
  ui::Answer show(const ui::Box& box) override {
    last = box;
    return ui::closedAnswer(box.buttons);
  }
};

TEST(QtBoxes, TheSuitesBoxesHaveTheirCaptionsButtonsAndEscape) {
  Capture c;
  struct Case {
    std::function<void()> call;
    QString caption, text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton escape;
  } cases[] = {
      {[&] { c.validation("Llenar todos los campos en blanco."); }, "Mensaje", "Llenar todos los campos en blanco.",
       QMessageBox::Ok, QMessageBox::Ok},
      {[&] { c.confirmOverwrite("/w/Rnf.rgf"); }, "Warning", "Output file /w/Rnf.rgf already exists. Overwrite?",
       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel},
      {[&] { c.question("Output table DataBase exists. Overwrite?", "Warning", Buttons::YesNoCancel, ui::Icon::Warning); },
       "Warning", "Output table DataBase exists. Overwrite?", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
       QMessageBox::Cancel},
      {[&] { c.question("¿Continuar?", "Confirmar", Buttons::YesNo); }, "Confirmar", "¿Continuar?",
       QMessageBox::Yes | QMessageBox::No, QMessageBox::No},
      {[&] { c.question("<b>a</b> & b", "x", Buttons::OkCancel); }, "x", "<b>a</b> & b",
       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel},
  };
  for (const Case& k : cases) {
    k.call();
    auto box = ui::buildMessageBox(c.last, nullptr);
    EXPECT_EQ(box->windowTitle(), k.caption);
    EXPECT_EQ(box->text(), k.text);
    EXPECT_EQ(box->textFormat(), Qt::PlainText) << "user text must not be read as markup";
    EXPECT_EQ(box->standardButtons(), k.buttons) << k.text.toStdString();
    EXPECT_EQ(box->escapeButton(), box->button(k.escape)) << k.text.toStdString();
  }
}

// A closing message listing hundreds of points stays within a 768-pixel screen, its buttons in
// reach: its first lines show, the whole text is in the details; a text of the most lines shows whole.
TEST(QtBoxes, ALongListStaysWithinASmallScreen) {
  Capture c;
  std::string text = "Estos puntos conservan sus coordenadas:";
  for (int i = 1; i <= 230; ++i) text += "\n" + std::to_string(i) + " (545000.5, 2140000.5)";
  c.message(text);
  auto box = ui::buildMessageBox(c.last, nullptr);
  box->show();
  EXPECT_LE(box->height(), 600);
  EXPECT_EQ(box->detailedText(), QString::fromStdString(text));
  EXPECT_TRUE(box->text().startsWith(QStringLiteral("Estos puntos conservan sus coordenadas:\n1 (")));
  EXPECT_TRUE(box->text().endsWith(QString::fromUtf8("(206 líneas más: vea los detalles)"))) << box->text().toStdString();
  box->hide();

  std::string whole = "Lista:";
  for (int i = 1; i < ui::kBoxLines; ++i) whole += "\n" + std::to_string(i);
  c.message(whole);
  auto shortBox = ui::buildMessageBox(c.last, nullptr);
  EXPECT_EQ(shortBox->text(), QString::fromStdString(whole));
  EXPECT_TRUE(shortBox->detailedText().isEmpty());
}

TEST(QtBoxes, ErrorBoxIsCriticalAndBelongsToItsForm) {
  Capture c;
  QWidget form;
  c.error("no such table: Prc", &form);
  EXPECT_EQ(c.last.kind, Kind::Error);
  auto box = ui::buildMessageBox(c.last, c.last.owner);
  EXPECT_EQ(box->parentWidget(), &form);
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
  EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
}

// Acts on the first modal window once the modal loop runs.
void whenModal(std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      act(w);
    }
  });
  timer->start();
}

TEST(QtBoxes, RunningABoxGivesTheButtonPressed) {
  ui::QtInteraction qt;
  whenModal([](QWidget* w) {
    auto* mb = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(mb, nullptr);
    EXPECT_EQ(mb->windowTitle(), "Warning");
    mb->button(QMessageBox::Yes)->click();
  });
  EXPECT_TRUE(qt.confirmOverwrite("/w/a.mdb"));

  whenModal([](QWidget* w) {
    auto* mb = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(mb, nullptr);
    mb->button(QMessageBox::No)->click();
  });
  EXPECT_FALSE(qt.confirmOverwrite("/w/a.mdb"));
}

TEST(QtBoxes, EscapeAnswersAsClosing) {
  ui::QtInteraction qt;
  const struct {
    Buttons buttons;
    Answer expected;
  } cases[] = {{Buttons::YesNo, Answer::No}, {Buttons::YesNoCancel, Answer::Cancel}, {Buttons::OkCancel, Answer::Cancel}};
  for (const auto& k : cases) {
    whenModal([](QWidget* w) {
      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(w, &esc);
    });
    EXPECT_EQ(qt.question("¿Seguro?", "Confirmar", k.buttons), k.expected);
  }
}

TEST(QtBoxes, SaveDialogProposesTheNameAndDoesNotAskToOverwrite) {
  ui::QtInteraction qt;
  whenModal([](QWidget* w) {
    auto* d = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(d->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(d->defaultSuffix(), "vlx");
    EXPECT_EQ(d->nameFilters(), QStringList{QString::fromUtf8("Colección de vectores (*.vlx)")});
    EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
    d->reject();
  });
  EXPECT_EQ(qt.saveFile({"", "Colección de vectores (*.vlx)|*.vlx", "/tmp", "Prc1.vlx", "vlx"}), "");
}

TEST(QtBoxes, DialogFiltersReadAsNamesAndMatchWithoutCase) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Colección de vectores (*.vlx)|*.vlx", "Colección de vectores (*.vlx)"},
      {"Ms Access (*.Mdb)|*.Mdb", "Ms Access (*.Mdb)"},
      {"Imagen|*.bmp;*.png", "Imagen (*.bmp *.png)"},
      {"Texto (*.txt)|*.txt|Todos|*.*", "Texto (*.txt);;Todos (*.*)"},
      {"*.csv", "Texto delimitado (*.csv)"},
      {"", ""},
  };
  for (const auto& k : cases) EXPECT_EQ(ui::dialogFilter(k.in).toStdString(), k.out) << k.in;
  EXPECT_EQ(ui::maskFilter("*.mdb,*.dbf").toStdString(), "Base de datos, Tabla dBASE (*.mdb *.dbf)");
  EXPECT_EQ(ui::maskFilter("*.vlx").toStdString(), "Colección de vectores (*.vlx)");
  EXPECT_EQ(ui::maskFilter("").toStdString(), "");

  // The dialog the suite opens lists the files of either case, and only those.
  const QString folder = QDir::tempPath() + "/ui-filter-" + QString::number(QCoreApplication::applicationPid());
  QDir().mkpath(folder);
  for (const char* n : {"a.VLX", "b.vlx", "c.txt"}) QFile(folder + "/" + n).open(QIODevice::WriteOnly);
  ui::QtInteraction qt;
  QStringList listed;
  whenModal([&](QWidget* w) {
    auto* d = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(d, nullptr);
    auto* model = d->findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    // The folder is read in the background: wait for its files (at most 5 s), then a little more so
    // that a file wrongly let through would show too.
    for (int i = 0; i < 104 && (listed.size() < 2 || i < 100); ++i) {
      if (listed.size() >= 2 && i < 100) i = 100;
      QEventLoop wait;
      QTimer::singleShot(50, &wait, &QEventLoop::quit);
      wait.exec();
      const QModelIndex root = model->index(folder);
      listed.clear();
      for (int r = 0; r < model->rowCount(root); ++r) listed << model->index(r, 0, root).data().toString();
    }
    d->reject();
  });
  qt.openFile({"", "Colección de vectores (*.vlx)|*.vlx", folder.toStdString(), {}, {}});
  listed.sort();
  EXPECT_EQ(listed, (QStringList{"a.VLX", "b.vlx"}));
  QDir(folder).removeRecursively();
}

TEST(QtBoxes, TheTypedChooserHookReplacesThePlainDialog) {
  ui::QtInteraction qt;
  ui::PickRequest seen;
  ui::setPickFileDialog([&](const ui::PickRequest& r, QWidget*) {
    seen = r;
    return std::string("/w/zonas.vlx");
  });
  EXPECT_EQ(qt.pickFile({41, "*.vlx", "/w/", {"/w/", "/r/"}}), "/w/zonas.vlx");
  ui::setPickFileDialog({});
  EXPECT_EQ(seen.kind, 41);
  EXPECT_EQ(seen.mask, "*.vlx");
  EXPECT_EQ(seen.offeredFolders.size(), 2u);
}

}  // namespace

namespace {

TEST(QtBoxes, AWorkerThreadGetsTheClosedAnswerInsteadOfAWidget) {
  ui::QtInteraction qt;
  Answer got = Answer::Yes;
  std::thread worker([&] { got = qt.question("¿Seguro?", "Confirmar", Buttons::YesNoCancel); });
  worker.join();
  EXPECT_EQ(got, Answer::Cancel);
}

}  // namespace
