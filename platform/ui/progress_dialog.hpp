#pragma once
// The progress dialog of a running command (see platform/ui/command.hpp for how forms use it).
#include <QDialog>

#include <atomic>
#include <functional>
#include <string>

#include "platform/ui/ui.hpp"

class QLabel;
class QProgressBar;
class QPushButton;

namespace ui {

// The step under way and a bar "k de n". Modal to the whole application, with no close button:
// Escape and the close box do nothing, since the work cannot be stopped yet.
class ProgressDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ProgressDialog(QWidget* owner);

  // Shows a step: `text`, and step `done` of `total` (a moving bar when total is 0).
  void setStep(const QString& text, long long done, long long total);
  QString stepText() const;
  QProgressBar* bar() const { return bar_; }

 public slots:
  void reject() override {}

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* label_;
  QProgressBar* bar_;
};

// The box of a wait for another program's command in the working folder: the whole text (the
// folder in it), a moving bar and "Cancelar". "Cancelar", Escape and the close box give the wait
// up (`giveUp` becomes true) and close the box. Modal to the whole application; the work's own
// progress dialog waits behind it.
class FolderWaitDialog : public QDialog {
  Q_OBJECT
 public:
  FolderWaitDialog(QWidget* owner, const QString& text, std::atomic<bool>& giveUp);
  QString text() const;
  QPushButton* cancelButton() const { return cancel_; }

 public slots:
  void reject() override;

 private:
  QLabel* label_;
  QPushButton* cancel_;
  std::atomic<bool>& giveUp_;
};

// Runs `wait` with a FolderWaitDialog saying `text` on the screen once the wait has taken
// `showAfterMs`: in place when called on a worker thread (the dialog is carried to the GUI
// thread), else on a worker thread while the GUI thread keeps its events going and the other
// windows take no input. Returns what `wait` returned; rethrows its exception.
bool runFolderWait(const QString& text, const std::function<bool(const std::atomic<bool>& giveUp)>& wait,
                   int showAfterMs = 200);

// Runs `work` on a worker thread; meanwhile the GUI thread keeps its events going, shows a
// ProgressDialog fed by ui::progress once the work has taken more than `showAfterMs`, and lets no
// click, key or close reach the other windows. Returns when the work ends; rethrows its exception.
void runWithProgressDialog(QWidget* owner, const std::function<void()>& work, int showAfterMs = 300);

// The same run with the form's own display of the steps instead of the dialog: `display` gets
// the latest step on the GUI thread while `owner` exists, and the last one when the work ends.
void runWithProgressDisplay(QWidget* owner, const std::function<void()>& work, const ProgressSink& display);

}  // namespace ui
