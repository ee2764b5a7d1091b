// Commands run from a form: the accept button is disabled for the whole run, the work's steps
// reach the progress dialog, boxes asked for by the work are answered on the GUI thread, and a
// failure comes back to the handler.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/folder_hold.hpp"
#include "platform/base/testing/folders.hpp"
#include "platform/base/testing/other_program.hpp"
#include "platform/base/testing/tempdir.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/progress_dialog.hpp"
#include "platform/ui/qt_interaction.hpp"
#include "platform/ui/testing.hpp"
#include "platform/ui/testing/folder_hindrance.hpp"

namespace {

TEST(Command, TheAcceptButtonIsDisabledForTheRunAndTheStepsAreRecorded) {
  ui::testing::ScriptedUi ui;
  QWidget form;
  auto* accept = new QPushButton("Aceptar", &form);
  bool ranDisabled = false;
  {
    ui::Command command(&form, accept);
    EXPECT_FALSE(accept->isEnabled());  // from the click on, before the questions
    command.run([&] {
      ranDisabled = !accept->isEnabled() && ui.running();
      ui::progress("Campo Ene", 1, 2);
      ui::progress("Campo Feb", 2, 2);
    });
    EXPECT_FALSE(ui.running());
  }
  EXPECT_TRUE(ranDisabled);
  EXPECT_TRUE(accept->isEnabled());  // a form without a rule of its own: enabled as before
  ASSERT_EQ(ui.progressReports().size(), 2u);
  EXPECT_EQ(ui.progressReports()[1].text, "Campo Feb");
  EXPECT_EQ(ui.progressReports()[1].done, 2);
  EXPECT_EQ(ui.progressReports()[1].total, 2);

  // A failure leaves through run(), and the button comes back; one disabled before stays so.
  EXPECT_THROW(ui::runCommand(&form, accept, [] { throw std::runtime_error("falla"); }), std::runtime_error);
  EXPECT_TRUE(accept->isEnabled());
  accept->setEnabled(false);
  ui::runCommand(&form, accept, [] {});
  EXPECT_FALSE(accept->isEnabled());
}

// The Qt runner itself, with a scripted interaction answering the boxes the work asks for.
TEST(Command, TheWorkRunsApartAndItsBoxesAndStepsReachTheGuiThread) {
  ui::testing::ScriptedUi ui;
  ui.answerQuestion(ui::Answer::Yes, "Continuar");
  QWidget other;
  other.setWindowTitle("otra");
  other.show();
  QThread* const gui = QThread::currentThread();
  QThread* worker = nullptr;
  ui::Answer answer = ui::Answer::No;
  QString shownText, shownBar;
  bool otherClosed = true;
  ui::runWithProgressDialog(
      nullptr,
      [&] {
        worker = QThread::currentThread();
        answer = ui::question("Continuar?", "Mensaje", ui::Buttons::YesNo);
        ui::progress("Ráster 2 de 3", 2, 3);
        ui::onGuiThread([&] {
          // The update was queued before this call: the dialog already shows it.
          for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<ui::ProgressDialog*>(w)) {
              shownText = d->stepText();
              shownBar = d->bar()->format();
            }
          // Other windows ignore their close box while the work runs.
          otherClosed = other.close();
        });
      },
      0);
  EXPECT_NE(worker, nullptr);
  EXPECT_NE(worker, gui);
  EXPECT_EQ(answer, ui::Answer::Yes);
  EXPECT_EQ(shownText, QString::fromUtf8("Ráster 2 de 3"));
  EXPECT_EQ(shownBar, QString::fromUtf8("2 de 3"));
  EXPECT_FALSE(otherClosed);
  EXPECT_TRUE(other.isVisible());
  // The dialog is gone with the work, and the windows take their close box again.
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<ui::ProgressDialog*>(w), nullptr);
  EXPECT_TRUE(other.close());
}

TEST(Command, AFailureOfTheWorkIsThrownOnTheGuiThread) {
  ui::testing::ScriptedUi ui;
  ui.expectError("no se encontró");
  // As a handler runs it: the guard shows the work's error once.
  const bool ok = ui::guard(nullptr, [] {
    ui::runWithProgressDialog(nullptr, [] { throw std::runtime_error("Zona: zonas.rst no se encontró"); });
  });
  EXPECT_FALSE(ok);
}

// After the run the form's own enabling rule has the last word: a run that emptied the inputs
// leaves "Procesar" disabled, one that filled them enables a button that was disabled at the click.
TEST(Command, TheFormsEnablingRuleDecidesTheButtonsAfterTheRun) {
  ui::testing::ScriptedUi ui;
  QWidget form;
  auto* accept = new QPushButton("Procesar", &form);
  bool inputsFilled = true;
  auto rule = [&] { accept->setEnabled(inputsFilled); };
  ui::runCommand(&form, accept, [&] { inputsFilled = false; }, rule);
  EXPECT_FALSE(accept->isEnabled());
  ui::runCommand(&form, accept, [&] { inputsFilled = true; }, rule);
  EXPECT_TRUE(accept->isEnabled());
  // Also when the work fails, and when the handler returns before running anything.
  inputsFilled = false;
  EXPECT_THROW(ui::runCommand(&form, accept, [] { throw std::runtime_error("falla"); }, rule), std::runtime_error);
  EXPECT_FALSE(accept->isEnabled());
  inputsFilled = true;
  { ui::Command command(&form, accept, rule); }
  EXPECT_TRUE(accept->isEnabled());
}

// Form tests run the work as the programs do: on a worker thread, with the boxes it asks for
// answered on the GUI thread and its steps recorded there.
TEST(Command, UnderAScriptTheWorkRunsOnAWorkerThread) {
  ui::testing::ScriptedUi ui;
  ui.answerOverwrite(ui::Answer::Yes, "1974.vlx");
  QWidget form;
  QThread* const gui = QThread::currentThread();
  QThread* worker = nullptr;
  QThread* watchedOn = nullptr;
  bool overwrite = false;
  ui.onProgress([&](const ui::ProgressReport&) { watchedOn = QThread::currentThread(); });
  ui::runCommand(&form, nullptr, [&] {
    worker = QThread::currentThread();
    overwrite = ui::confirmOverwrite("salida!1974.vlx");
    ui::progress("Tabla 1974", 1, 1);
  });
  EXPECT_NE(worker, nullptr);
  EXPECT_NE(worker, gui);
  EXPECT_TRUE(overwrite);
  EXPECT_EQ(watchedOn, gui);  // the test looks at the form from the GUI thread
  ASSERT_EQ(ui.progressReports().size(), 1u);
  EXPECT_EQ(ui.progressReports()[0].text, "Tabla 1974");
  EXPECT_EQ(ui.shown(ui::Kind::Overwrite).size(), 1u);
}

// A form with a progress display of its own (a status line): the steps reach it on the GUI
// thread, the last one also when the work ends, and no progress dialog is made; the other
// windows still take no input while the work runs.
TEST(Command, AFormsOwnDisplayShowsTheStepsInsteadOfTheDialog) {
  ui::testing::ScriptedUi ui;
  QWidget form, other;
  auto* status = new QLineEdit(&form);
  form.show();
  other.show();
  QThread* const gui = QThread::currentThread();
  bool allOnGui = true;
  auto display = [&](const std::string& text, long long done, long long total) {
    allOnGui = allOnGui && QThread::currentThread() == gui;
    status->setText(QString::fromStdString(text + " " + std::to_string(done) + "/" + std::to_string(total)));
  };
  QString midRun;
  bool dialogMade = false, otherClosed = true;
  ui::runWithProgressDisplay(
      &form,
      [&] {
        ui::progress("Día 1", 1, 3);
        ui::onGuiThread([&] {
          // The update was queued before this call: the status line already shows it.
          midRun = status->text();
          for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<ui::ProgressDialog*>(w)) dialogMade = true;
          otherClosed = other.close();
        });
        ui::progress("Día 2", 2, 3);
        ui::progress("Día 3", 3, 3);
      },
      display);
  EXPECT_TRUE(allOnGui);
  EXPECT_EQ(midRun, QString::fromUtf8("Día 1 1/3"));
  EXPECT_EQ(status->text(), QString::fromUtf8("Día 3 3/3"));  // the last step, whatever was still queued
  EXPECT_FALSE(dialogMade);
  EXPECT_FALSE(otherClosed);
  EXPECT_TRUE(other.close());

  // Through a command under a script: each step is recorded and shown on the form before a
  // test's watcher looks at it.
  auto* accept = new QPushButton("Aceptar", &form);
  std::vector<QString> watched;
  ui.onProgress([&](const ui::ProgressReport&) { watched.push_back(status->text()); });
  {
    ui::Command command(&form, accept);
    command.showProgressIn(display);
    command.run([] {
      ui::progress("Mes 1", 1, 2);
      ui::progress("Mes 2", 2, 2);
    });
  }
  EXPECT_EQ(watched, (std::vector<QString>{"Mes 1 1/2", "Mes 2 2/2"}));
  ASSERT_EQ(ui.progressReports().size(), 2u);
  EXPECT_EQ(ui.progressReports()[1].text, "Mes 2");
  EXPECT_TRUE(accept->isEnabled());
}

// The hang: a question of the work still open when the progress dialog is due. The dialog must
// not take the modal slot from it; the user's answer, given with real key presses after the
// dialog was due, comes back to the work. A stuck box is closed after a while so that a failure
// does not hang the test program.
TEST(Command, AQuestionAnsweredAfterTheDialogIsDueReturnsItsAnswer) {
  QWidget form;
  form.setWindowTitle("Preparación");
  form.show();
  ui::Answer answer = ui::Answer::Cancel;
  bool dialogOverTheBox = false;
  bool answered = false;
  QMessageBox* seen = nullptr;
  // The user reads the question for a while, then presses Enter on it.
  std::function<void()> answerIt = [&] {
    QMessageBox* box = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
    if (!box) {
      QTimer::singleShot(20, answerIt);
      return;
    }
    seen = box;
    QTimer::singleShot(400, [&, box] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<ui::ProgressDialog*>(w) && w->isVisible()) dialogOverTheBox = true;
      if (QWidget* modal = QApplication::activeModalWidget(); modal != box) dialogOverTheBox = true;
      QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);  // the default: Yes
      answered = true;
    });
  };
  QTimer::singleShot(0, answerIt);
  // The safety net: a box still open long after the answer is closed without one.
  QTimer rescue;
  QObject::connect(&rescue, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) {
        if (QAbstractButton* cancel = b->button(QMessageBox::Cancel)) cancel->click();
        b->hide();
      }
  });
  rescue.start(5000);
  ui::runWithProgressDialog(
      &form,
      [&] {
        answer = ui::question("Output file salida!1974.vlx already exists. Overwrite?", "Warning",
                              ui::Buttons::YesNoCancel);
      },
      50);
  rescue.stop();
  EXPECT_NE(seen, nullptr);
  EXPECT_TRUE(answered);
  EXPECT_FALSE(dialogOverTheBox);
  EXPECT_EQ(answer, ui::Answer::Yes);
}

// A command's working folder held by another program (folder_hold_peer): the command waits for
// it, saying so where the form shows its progress, and its work runs once the other has let go.
class CommandInAHeldFolder : public ::testing::Test {
 protected:
  static std::string folderOfCommands() { return folder; }
  void SetUp() override {
    folder = temp.folder();
    base::setWorkingFolderSource(&folderOfCommands);
  }
  void TearDown() override { base::setWorkingFolderSource(nullptr); }

  static inline std::string folder;
  testsupport::TempDir temp;
  const std::string waiting = "Esperando a que otro programa termine en la carpeta de trabajo " + temp.folder();
  testsupport::OtherProgram other{std::string(SUITE_BINARY_DIR) + "/tests/folder_hold_peer", {"hold", temp.folder()}};
};

// As the programs run it: a box says what the command waits for, the folder whole in it, with
// "Cancelar" (looked at on the GUI thread, which keeps its events going meanwhile); once the other
// program has let go the box goes and the work runs holding the folder.
TEST_F(CommandInAHeldFolder, ABoxSaysWhatTheCommandWaitsFor) {
  ASSERT_EQ(other.line(), "held");
  QWidget form;
  form.setWindowTitle("Precipitación");
  form.show();
  QString shown;
  bool withCancel = false;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<ui::FolderWaitDialog*>(w); d && d->isVisible() && shown.isEmpty()) {
        shown = d->text();
        withCancel = d->cancelButton()->text() == "Cancelar" && d->cancelButton()->isEnabled();
        other.send("");  // seen: the other program ends
      }
  });
  look.start(20);
  QTimer rescue;  // a command that never shows the wait is not left waiting for ever
  QObject::connect(&rescue, &QTimer::timeout, [&] { other.send(""); });
  rescue.start(60000);
  bool ranHolding = false;
  ui::runCommand(&form, nullptr, [&] { ranHolding = base::FolderHold(temp.path(), base::FolderHold::Wait::No).holding(); });
  look.stop();
  rescue.stop();
  other.send("");  // when the box never showed
  EXPECT_EQ(shown.toStdString(), waiting);
  EXPECT_TRUE(withCancel);
  EXPECT_TRUE(ranHolding);
  EXPECT_EQ(other.exitCode(), 0);
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<ui::FolderWaitDialog*>(w) && w->isVisible()) << "the box stays after the wait";
}

// The wait given up by "Cancelar", by Escape or by the box's close button: the command never
// starts, no box tells of a failure, nothing in the folder changes, the accept button is back,
// the other program still holds the folder; once it lets go, the next run works.
TEST_F(CommandInAHeldFolder, TheWaitCanBeGivenUp) {
  ASSERT_EQ(other.line(), "held");
  const auto before = testsupport::folderBytes(temp.path());
  QWidget form;
  form.setWindowTitle("Precipitación");
  auto* accept = new QPushButton("Aceptar", &form);
  form.show();
  struct Way {
    const char* name;
    std::function<void(ui::FolderWaitDialog*)> giveUp;
  };
  const std::vector<Way> ways{
      {"Cancelar", [](ui::FolderWaitDialog* d) { d->cancelButton()->click(); }},
      {"Escape", [](ui::FolderWaitDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
      {"close box", [](ui::FolderWaitDialog* d) { d->close(); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    bool seen = false;
    std::vector<QString> boxes;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<ui::FolderWaitDialog*>(w); d && d->isVisible() && !seen) {
          seen = true;
          way.giveUp(d);
        }
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
          boxes.push_back(box->text());
          box->done(QMessageBox::Ok);
        }
      }
    });
    look.start(20);
    bool ran = false;
    const bool completed = ui::guard(&form, [&] {
      ui::runCommand(&form, accept, [&] {
        ran = true;
        testsupport::writeAll(temp / "~$~written.rst", "x");
      });
    });
    look.stop();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
    EXPECT_TRUE(accept->isEnabled());
    EXPECT_TRUE(testsupport::folderDifferences(before, testsupport::folderBytes(temp.path())).empty());
    EXPECT_FALSE(base::FolderHold(temp.path(), base::FolderHold::Wait::No).holding());
  }
  other.send("");
  EXPECT_EQ(other.exitCode(), 0);
  bool ran = false;
  EXPECT_TRUE(ui::guard(&form, [&] { ui::runCommand(&form, accept, [&] { ran = true; }); }));
  EXPECT_TRUE(ran);
}

// A form with a display of its own shows the wait there, and the run's own steps after it.
TEST_F(CommandInAHeldFolder, AFormsOwnDisplaySaysWhatTheCommandWaitsFor) {
  ASSERT_EQ(other.line(), "held");
  ui::testing::ScriptedUi ui;
  ui.onProgress([&](const ui::ProgressReport& step) {
    if (step.text == waiting) other.send("");
  });
  QWidget form;
  auto* status = new QLineEdit(&form);
  std::vector<std::string> shown;
  ui::Command command(&form, nullptr);
  command.showProgressIn([&](const std::string& text, long long, long long) {
    shown.push_back(text);
    status->setText(QString::fromStdString(text));
  });
  command.run([] { ui::progress("Mes 1", 1, 12); });
  other.send("");  // when the wait was never reported
  EXPECT_EQ(other.exitCode(), 0);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), waiting);
  EXPECT_EQ(shown.back(), "Mes 1");
  EXPECT_EQ(status->text(), "Mes 1");
}

// A run that never starts (its wait for the working folder given up, or the folder refused) makes
// none of the form's changes for it: what was given to atStart is not made, the form's own display
// shows again what it showed when it was given (not the wait's text, not what the handler wrote
// after it), and the accept button is back. Once the folder is free, the changes come first, on the
// GUI thread, and then the work.
TEST(CommandStopped, ARunThatNeverStartsMakesNoneOfItsChangesToTheForm) {
  testsupport::TempDir temp;
  static std::string folder;
  folder = temp.folder();
  base::setWorkingFolderSource([] { return folder; });
  ui::testing::ScriptedUi ui;
  QWidget form;
  auto* status = new QLineEdit("EL PROCESO HA FINALIZADO", &form);
  auto* preview = new QLineEdit("resultado de antes", &form);
  auto* accept = new QPushButton("Aceptar", &form);
  form.show();
  bool changed = false, ran = false, changedFirst = false;
  auto click = [&](ui::Command& command) {
    command.showProgressIn({[&](const std::string& text, long long, long long) { status->setText(QString::fromStdString(text)); },
                            [status, before = status->text()] { status->setText(before); }});
    status->setText("Procesando espere...");
    command.atStart([&] {
      EXPECT_TRUE(ui::isGuiThread());
      changed = true;
      preview->hide();
    });
    command.run([&] {
      ran = true;
      changedFirst = changed;
    });
  };
  for (ui::testing::Hindrance kind : ui::testing::kHindrances) {
    SCOPED_TRACE(ui::testing::hindranceName(kind));
    ui::testing::FolderHindrance hindered(kind, folder, ui);
    ui::Command command(&form, accept);
    EXPECT_FALSE(ui::guard(&form, [&] { click(command); }));
    EXPECT_TRUE(command.putBack());
    EXPECT_FALSE(changed);
    EXPECT_FALSE(ran);
    EXPECT_EQ(status->text(), "EL PROCESO HA FINALIZADO");
    EXPECT_TRUE(preview->isVisible());
  }
  EXPECT_TRUE(accept->isEnabled());
  {
    ui::Command command(&form, accept);
    EXPECT_TRUE(ui::guard(&form, [&] { click(command); }));
    EXPECT_FALSE(command.putBack());
  }
  base::setWorkingFolderSource(nullptr);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(changedFirst);
  EXPECT_FALSE(preview->isVisible());
  EXPECT_EQ(ui.verify(), "");
}

// A folder whose lock cannot be had (here a FIFO at the lock file's name, which no hold opens or
// waits on) is refused: the command's error box names the folder and the cause, the work never runs.
TEST(CommandInARefusedFolder, EndsInItsErrorBoxWithoutRunning) {
  testsupport::TempDir temp;
  ASSERT_EQ(::mkfifo((temp / base::kFolderLockName).c_str(), 0666), 0);
  static std::string folder;
  folder = temp.folder();
  base::setWorkingFolderSource([] { return folder; });
  ui::testing::ScriptedUi ui;
  ui.expectError("No se puede reservar la carpeta de trabajo " + temp.folder());
  QWidget form;
  bool ran = false;
  EXPECT_FALSE(ui::guard(&form, [&] { ui::runCommand(&form, nullptr, [&] { ran = true; }); }));
  base::setWorkingFolderSource(nullptr);
  EXPECT_FALSE(ran);
  EXPECT_EQ(ui.verify(), "");
  ASSERT_EQ(ui.shown(ui::Kind::Error).size(), 1u);
  EXPECT_NE(ui.shown(ui::Kind::Error)[0].text.find("una tubería (FIFO)"), std::string::npos);
}

}  // namespace
