// A probe for the tests of a program's last-resort handler, loaded into the program with
// LD_PRELOAD. Once the program's event loop runs, it queues on the program's main form (the first
// visible window) a call that throws, connected without the guard. Every modal box is closed as
// soon as it shows; once the box of that exception is closed, a second call is queued on the form. It writes to the
// standard output, one line each:
//   FORM <class of the form>
//   BOX <the box's text>          for each box, with its line ends as spaces
//   AFTER                         when the second call ran; the program then ends with status 42
// A program whose application object lets the exception through ends without a box.
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <stdexcept>

namespace {

void say(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

const char* const kFailure = "Falla de prueba fuera de un manejador protegido.";
QPointer<QWidget> form;

QWidget* mainForm() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && !qobject_cast<QMessageBox*>(w)) return w;
  return nullptr;
}

void closeBoxes() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!box) return;
  QString text = box->text();
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  say(QStringLiteral("BOX ") + text);
  box->reject();
  if (form && text == QString::fromUtf8(kFailure))
    QMetaObject::invokeMethod(
        form,
        [] {
          say(QStringLiteral("AFTER"));
          QCoreApplication::exit(42);
        },
        Qt::QueuedConnection);
}

void throwFromTheForm() {
  form = mainForm();
  if (!form) {
    QTimer::singleShot(10, qApp, throwFromTheForm);  // the form is not shown yet
    return;
  }
  say(QStringLiteral("FORM ") + QString::fromLatin1(form->metaObject()->className()));
  QMetaObject::invokeMethod(
      form, [] { throw std::runtime_error(kFailure); }, Qt::QueuedConnection);
}

// Runs when the program makes its application object, before its forms exist.
void start() {
  auto* boxes = new QTimer(qApp);
  QObject::connect(boxes, &QTimer::timeout, qApp, closeBoxes);
  boxes->start(20);
  QTimer::singleShot(0, qApp, throwFromTheForm);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(start)
