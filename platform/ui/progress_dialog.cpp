#include "platform/ui/progress_dialog.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QDialogButtonBox>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>

#include "platform/ui/command.hpp"
#include "platform/ui/ui.hpp"

namespace ui {

namespace {

// While work runs, clicks, keys and close requests reach only the window that is modal at the
// moment (a box the work asked for); before the progress dialog shows, nothing else takes them
// either, so a second click or "Cerrar" is not queued to run after the work.
class InputBlocker : public QObject {
 public:
  InputBlocker() { qApp->installEventFilter(this); }
  ~InputBlocker() override { qApp->removeEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType()) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::ContextMenu:
      case QEvent::Drop:
      case QEvent::Close: break;
      default: return false;
    }
    auto* w = static_cast<QWidget*>(watched);
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && !qobject_cast<ProgressDialog*>(modal)) {
      // The box itself, and its pop-ups (a picker's list of file kinds, a menu).
      for (QWidget* p = w; p; p = p->parentWidget())
        if (p == modal) return false;
    }
    event->ignore();
    return true;
  }
};

// The last step reported, handed from the worker to the dialog.
struct Step {
  std::mutex mutex;
  QString text;
  long long done = 0;
  long long total = 0;
  bool pending = false;  // an update of the dialog is already queued
};

}  // namespace

ProgressDialog::ProgressDialog(QWidget* owner) : QDialog(owner) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setWindowModality(Qt::ApplicationModal);
  setWindowTitle(owner ? owner->window()->windowTitle() : QString());
  auto* layout = new QVBoxLayout(this);
  label_ = new QLabel(QString::fromUtf8("Procesando…"), this);
  label_->setWordWrap(true);
  label_->setMinimumWidth(360);
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 0);
  bar_->setTextVisible(true);
  layout->addWidget(label_);
  layout->addWidget(bar_);
}

void ProgressDialog::setStep(const QString& text, long long done, long long total) {
  if (!text.isEmpty()) label_->setText(text);
  if (total > 0) {
    // The bar counts in int: large totals are scaled, the text keeps the real numbers.
    const long long scale = total > 1000000 ? total / 1000000 + 1 : 1;
    bar_->setRange(0, int(total / scale));
    bar_->setValue(int(std::min(done, total) / scale));
    bar_->setFormat(QStringLiteral("%1 de %2").arg(done).arg(total));
  } else {
    bar_->setRange(0, 0);
    bar_->setFormat(QString());
  }
}

QString ProgressDialog::stepText() const { return label_->text(); }

void ProgressDialog::closeEvent(QCloseEvent* event) { event->ignore(); }

namespace {

// Runs `work` on a worker thread while the GUI thread keeps its events going, with the wait
// cursor and input kept from the windows (InputBlocker). Each step the work reports is handed,
// the latest only, to `show` on the GUI thread while `target` exists; with `showLast`, a step
// still on its way when the work ends is shown then. `starting` runs just before the worker starts.
void runApart(QObject* target, const std::function<void(const QString&, long long, long long)>& show,
              bool showLast, const std::function<void()>& work, const std::function<void()>& starting) {
  InputBlocker blocker;
  auto step = std::make_shared<Step>();
  QPointer<QObject> receiver = target;
  auto deliver = [step, receiver, show] {
    QString text;
    long long done, total;
    {
      std::lock_guard<std::mutex> lock(step->mutex);
      if (!step->pending) return;
      text = step->text;
      done = step->done;
      total = step->total;
      step->pending = false;
    }
    if (receiver) show(text, done, total);
  };
  std::exception_ptr failure;
  {
    ProgressScope scope([step, target, deliver](const std::string& text, long long done, long long total) {
      std::lock_guard<std::mutex> lock(step->mutex);
      step->text = QString::fromStdString(text);
      step->done = done;
      step->total = total;
      if (step->pending) return;
      step->pending = true;
      // Queued to the target: dropped with it if it is gone before the update runs.
      QMetaObject::invokeMethod(target, deliver, Qt::QueuedConnection);
    });
    BusyCursor busy;
    std::unique_ptr<QThread> thread(QThread::create([&] {
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
    }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    if (starting) starting();
    thread->start();
    loop.exec();
    thread->wait();
  }
  if (showLast) deliver();
  if (failure) std::rethrow_exception(failure);
}

bool runsApart() { return qobject_cast<QApplication*>(QCoreApplication::instance()) && isGuiThread(); }

}  // namespace

void runWithProgressDialog(QWidget* owner, const std::function<void()>& work, int showAfterMs) {
  if (!runsApart()) {
    work();
    return;
  }
  QPointer<ProgressDialog> dialog = new ProgressDialog(owner ? owner->window() : nullptr);
  ProgressDialog* target = dialog.data();
  // The dialog shows once the work has taken `showAfterMs`, and never while a box or picker of
  // the work is open: shown over it, it would take the modal slot and leave the open box without
  // clicks or keys. A box open at that time postpones it until the box is answered.
  QWidget* const modalBefore = QApplication::activeModalWidget();
  QTimer showTimer;
  showTimer.setSingleShot(true);
  QObject::connect(&showTimer, &QTimer::timeout, target, [&showTimer, dialog, modalBefore] {
    if (!dialog) return;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != modalBefore && modal != dialog.data()) {
      showTimer.start(50);
      return;
    }
    dialog->show();
  });
  struct Gone {
    QPointer<ProgressDialog>& dialog;
    ~Gone() { delete dialog.data(); }  // updates still queued go with the dialog
  } gone{dialog};
  runApart(
      target, [target](const QString& text, long long done, long long total) { target->setStep(text, done, total); },
      false, work, [&] { showTimer.start(std::max(0, showAfterMs)); });
}

void runWithProgressDisplay(QWidget* owner, const std::function<void()>& work, const ProgressSink& display) {
  if (!runsApart()) {
    ProgressScope scope(display);
    work();
    return;
  }
  // Updates are queued to a receiver of this run, and reach the display while the form exists.
  QObject receiver;
  QPointer<QWidget> form = owner;
  runApart(
      &receiver,
      [form, &display](const QString& text, long long done, long long total) {
        if (form) display(text.toStdString(), done, total);
      },
      true, work, {});
}

FolderWaitDialog::FolderWaitDialog(QWidget* owner, const QString& text, std::atomic<bool>& giveUp)
    : QDialog(owner), giveUp_(giveUp) {
  // A close box that gives up, as "Cancelar" does; nothing to minimise or maximise.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowModality(Qt::ApplicationModal);
  setWindowTitle(owner ? owner->window()->windowTitle() : QString());
  auto* layout = new QVBoxLayout(this);
  label_ = new QLabel(text, this);
  label_->setWordWrap(true);  // the folder is seen whole, however long
  // On one line where the screen has room for it (a line broken in a folder's name reads badly).
  const int available = (owner ? owner->screen() : QGuiApplication::primaryScreen())->availableGeometry().width();
  label_->setMinimumWidth(std::clamp(label_->fontMetrics().horizontalAdvance(text) + 8, 420, std::max(420, available - 80)));
  label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* bar = new QProgressBar(this);
  bar->setRange(0, 0);
  auto* buttons = new QDialogButtonBox(this);
  cancel_ = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::rejected, this, &FolderWaitDialog::reject);
  layout->addWidget(label_);
  layout->addWidget(bar);
  layout->addWidget(buttons);
}

QString FolderWaitDialog::text() const { return label_->text(); }

void FolderWaitDialog::reject() {
  giveUp_.store(true);
  cancel_->setEnabled(false);  // given up: the wait ends within moments
  QDialog::reject();
}

namespace {

// A wait under way: set by the waiting thread, the dialog's fields touched on the GUI thread only.
struct FolderWaitState {
  std::atomic<bool> giveUp{false};
  std::atomic<bool> over{false};
  QPointer<FolderWaitDialog> dialog;
};

void openWaitDialog(const std::shared_ptr<FolderWaitState>& state, const QString& text) {
  if (state->over.load() || state->dialog) return;
  auto* dialog = new FolderWaitDialog(ownerFor(nullptr), text, state->giveUp);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  state->dialog = dialog;
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}

void closeWaitDialog(const std::shared_ptr<FolderWaitState>& state) {
  if (state->dialog) delete state->dialog.data();
}

}  // namespace

bool runFolderWait(const QString& text, const std::function<bool(const std::atomic<bool>& giveUp)>& wait,
                   int showAfterMs) {
  auto state = std::make_shared<FolderWaitState>();
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return wait(state->giveUp);  // no windows
  if (!isGuiThread()) {
    // A worker: the dialog lives on the GUI thread, the wait here.
    QMetaObject::invokeMethod(
        qApp,
        [state, text, showAfterMs] {
          QTimer::singleShot(std::max(0, showAfterMs), qApp, [state, text] { openWaitDialog(state, text); });
        },
        Qt::QueuedConnection);
    struct Over {
      std::shared_ptr<FolderWaitState> state;
      ~Over() {
        state->over.store(true);
        QMetaObject::invokeMethod(qApp, [s = state] { closeWaitDialog(s); }, Qt::QueuedConnection);
      }
    } over{state};
    return wait(state->giveUp);
  }
  // The GUI thread: the wait runs apart, as a command's work does, while the windows keep repainting.
  QTimer showTimer;
  showTimer.setSingleShot(true);
  QObject::connect(&showTimer, &QTimer::timeout, [state, text] { openWaitDialog(state, text); });
  struct Over {
    std::shared_ptr<FolderWaitState> state;
    ~Over() {
      state->over.store(true);
      closeWaitDialog(state);
    }
  } over{state};
  QObject receiver;  // a wait reports no steps
  bool had = false;
  runApart(
      &receiver, [](const QString&, long long, long long) {}, false, [&] { had = wait(state->giveUp); },
      [&] { showTimer.start(std::max(0, showAfterMs)); });
  return had;
}

}  // namespace ui
