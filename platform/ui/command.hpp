#pragma once
// Running a form's command: the accept button is disabled from the click to the end of the run,
// the work shows its steps in a progress dialog, and the windows keep repainting meanwhile.
//
//   void TfrmX::btnYesClick() {              // connected through ui::guard, as every handler
//     ui::Command command(this, btnYes, [this] { btnYesAll(); });
//                                             // "Aceptar" disabled now: a second click starts nothing
//     ... read the controls, check them, ask the questions ...
//     command.run([&] { runX(request); });    // progress dialog while runX works
//     ... show the results ...
//   }                                         // the form's own rule enables "Aceptar" again or not
//
// or, for a handler that asks nothing first, ui::runCommand(this, btnYes, [&] { runX(request); }).
//
// When the command ends (also by a "return" or an exception) the button gets back the state it had
// at the click, and then the form's enabling rule, when one is given, runs and has the last word:
// a form whose accept button depends on its inputs passes that rule, so a run that changed the
// inputs (or a rule run meanwhile) is not overridden by the runner.
//
// The work tells its steps with ui::progress (platform/ui/ui.hpp):
//   ui::progress("Interpolación del campo Ene", 3, 12);   // step 3 of 12 is under way
// The dialog shows the text and a bar "3 de 12" (no bar count when the total is 0). Report the
// steps the user can follow (field k of n, raster k of n, module k of n), not every row.
//
// In the programs the work runs on a worker thread while the GUI thread shows the dialog, which is
// modal to the whole application: other windows repaint but take no clicks or keys, and their
// close boxes do nothing until the work ends. So the work must not touch widgets. What it may do
// from there: the ui:: boxes and pickers (message, question, confirmOverwrite...) and the GIS
// engine's map operations (DisplayFile, AddLayer, PickFile) are carried to the GUI thread and wait
// for their answer there; anything else of the GUI goes through ui::onGuiThread. An exception of the work comes back out of run() on the GUI thread, so
// the handler's guard shows it as usual.
//
// The work holds the working folder for its whole run (platform/base/folder_hold.hpp). While
// another program's command holds it, the run waits first, saying so in a box with "Cancelar";
// given up, the work never starts, run() throws base::FolderWaitGivenUp, which ui::guard ends
// without a box, and the form stays as it was. A folder that cannot be held at all
// (base::FolderHoldError) ends the command in its error box, nothing run.
//
// So that the form stays as it was, what the form changes for the run (hiding the result of the
// run before, clearing a bar) goes in atStart, made once the folder is held:
//   command.atStart([this] { DBG->hide(); DBG->clearTable(); });
//   command.run([&] { ... });
// and what the form's own display of the steps (below) showed before the click comes back.
//
// The progress dialog never takes input from a box or picker the work has open: it shows once
// the work has taken 300 ms and no such box is open, so a question answered late returns its
// answer, and a box asked for later opens above the dialog.
//
// A form that has a progress display of its own (a status line, a bar on the form) shows the
// steps there instead of in the dialog:
//   ui::Command command(this, btnYes);
//   command.showProgressIn({[this](const std::string& text, long long done, long long total) {
//                             edtMsg->setText(q(text));
//                           },
//                           [this, before = edtMsg->text()] { edtMsg->setText(before); }});
//   edtMsg->setText("Procesando espere...");   // the handler's own text, after the display is given
// The display is called on the GUI thread with the latest step (so it may set widgets), and with
// the last one when the work ends; no dialog shows, and the windows take no input meanwhile.
// Its putBack shows again what the display showed when it was given: it runs when a wait for a
// folder (the working folder, or one the work holds, such as an output folder) is given up, or a
// folder is refused (the wait's text was shown there, nothing was done), so give the display
// before the handler writes on it. putBack() tells the handler so.
//
// Under a scripted interaction (tests) the work runs on a worker thread too, with the boxes and
// pickers answered on the GUI thread, and its progress reports are recorded
// (ScriptedInteraction::progressReports). Without a GUI application (tools) it runs in place.
#include <functional>

#include <QPointer>

#include "platform/ui/ui.hpp"

class QWidget;

namespace ui {

// A form's own display of a command's steps (Command::showProgressIn): `show` shows a step, on the
// GUI thread; `putBack` (may be empty) shows again what the display showed when it was made.
struct ProgressDisplay {
  ProgressSink show;
  std::function<void()> putBack;
};

class Command {
 public:
  // Disables `acceptButton` (may be null) for the lifetime of the object; `form` owns the progress
  // dialog and the boxes of the work, and names the dialog with its caption. Both are held by
  // guarded pointers. `enablingRule` (may be empty) is the form's rule for its buttons, run at
  // the end while the form still exists.
  Command(QWidget* form, QWidget* acceptButton, std::function<void()> enablingRule = {});
  ~Command();
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  // Shows the steps of the next run() in `display`, the form's own, instead of the dialog.
  void showProgressIn(ProgressDisplay display) { display_ = std::move(display); }
  void showProgressIn(ProgressSink display) { display_ = {std::move(display), {}}; }

  // What the form changes for the next run(): made on the GUI thread once the working folder is
  // held, just before the work, so that a wait given up or a refused folder leaves the form as it was.
  void atStart(std::function<void()> change) { start_ = std::move(change); }

  // Runs `work` with the progress dialog (or the display); returns when it ends, throwing what it threw.
  void run(const std::function<void()>& work);

  // Whether the last run() ended with the display put back: a wait for a folder was given up, or a
  // folder was refused (base::FolderHoldError), or the work never began. A handler that clears its
  // display after a failure leaves it then.
  bool putBack() const { return putBack_; }

 private:
  void putBackDisplay();
  QPointer<QWidget> form_;
  QPointer<QWidget> button_;
  bool wasEnabled_ = false;
  std::function<void()> rule_;
  ProgressDisplay display_;
  std::function<void()> start_;
  bool putBack_ = false;
};

// Command(form, acceptButton, enablingRule).run(work).
void runCommand(QWidget* form, QWidget* acceptButton, const std::function<void()>& work,
                std::function<void()> enablingRule = {});

// Runs `call` on the GUI thread and waits for it (in place when already there or without an
// application); an exception it throws comes back to the caller.
void onGuiThread(const std::function<void()>& call);
// Whether the calling thread is the GUI thread (true without an application).
bool isGuiThread();

}  // namespace ui
