#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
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
    EXPECT_EQ(d->nameFilters(), QStringList{"Vector link file (*.[vV][lL][xX])"});
    d->reject();
  });
  EXPECT_EQ(qt.saveFile({"", "Vector link file (*.vlx)|*.vlx", "/tmp", "Prc1.vlx", "vlx"}), "");
}

TEST(QtBoxes, DialogFiltersMatchWithoutCase) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Vector link file (*.vlx)|*.vlx", "Vector link file (*.[vV][lL][xX])"},
      {"Ms Access (*.Mdb)|*.Mdb", "Ms Access (*.[mM][dD][bB])"},
      {"Imagen|*.bmp;*.png", "Imagen (*.[bB][mM][pP] *.[pP][nN][gG])"},
      {"Texto (*.txt)|*.txt|Todos|*.*", "Texto (*.[tT][xX][tT]);;Todos (*.*)"},
      {"*.csv", "*.csv (*.[cC][sS][vV])"},
      {"", ""},
  };
  for (const auto& k : cases) EXPECT_EQ(ui::dialogFilter(k.in).toStdString(), k.out) << k.in;
  EXPECT_EQ(ui::maskFilter("*.mdb,*.dbf").toStdString(), "*.mdb,*.dbf (*.[mM][dD][bB] *.[dD][bB][fF])");
  EXPECT_EQ(ui::maskFilter("").toStdString(), "");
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
