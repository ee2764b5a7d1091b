#include "platform/ui/qt_interaction.hpp"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QList>
#include <QMessageBox>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <cstdio>

#include "platform/ui/progress_dialog.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/text.hpp"

namespace ui {

namespace {

// Widgets live on the GUI thread only; elsewhere (a tool without windows, a worker thread) boxes
// fall back to the standard error stream.
bool haveGui() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  return app && QThread::currentThread() == app->thread();
}

QWidget* ownerOr(QWidget* owner) { return ownerFor(owner); }

QMessageBox::StandardButton standardOf(Answer answer) {
  switch (answer) {
    case Answer::Ok: return QMessageBox::Ok;
    case Answer::Yes: return QMessageBox::Yes;
    case Answer::No: return QMessageBox::No;
    case Answer::Cancel: return QMessageBox::Cancel;
  }
  return QMessageBox::NoButton;
}

QMessageBox::StandardButtons buttonsOf(Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok: return QMessageBox::Ok;
    case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

QMessageBox::Icon iconOf(Icon icon) {
  switch (icon) {
    case Icon::None: return QMessageBox::NoIcon;
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Critical: return QMessageBox::Critical;
  }
  return QMessageBox::NoIcon;
}

// A readable name for masks given without one: the kinds of file the suite picks, by extension.
QString describeMasks(const QStringList& masks) {
  static const struct {
    const char* ext;
    const char* name;
  } known[] = {
      {"vlx", "Colección de vectores"}, {"rst", "Imagen raster"},     {"vct", "Archivo vectorial"},
      {"rgf", "Grupo de rasters"},      {"mdb", "Base de datos"},     {"dbf", "Tabla dBASE"},
      {"xls", "Libro de Excel"},        {"csv", "Texto delimitado"},  {"txt", "Texto"},
      {"ref", "Sistema de referencia"}, {"avl", "Archivo de valores"}, {"sav", "Archivo de SPSS"},
      {"ts", "Serie de tiempo"},        {"smp", "Paleta"},
  };
  QStringList names;
  for (const QString& m : masks) {
    const QString ext = m.section(QLatin1Char('.'), -1).toLower();
    QString name = m == QStringLiteral("*.*") || m == QStringLiteral("*") ? QString::fromUtf8("Todos los archivos") : QString();
    for (const auto& k : known)
      if (ext == QLatin1String(k.ext)) name = QString::fromUtf8(k.name);
    if (name.isEmpty()) name = QString::fromUtf8("Archivos ") + m;
    if (!names.contains(name)) names << name;
  }
  return names.join(QStringLiteral(", "));
}

// The filter as the user reads it: "Colección de vectores (*.vlx)". The dialogs are Qt's own
// (not the desktop's), whose masks match names without case, as the suite's file names do.
QString masksFilter(const QString& description, const QStringList& masks) {
  QStringList patterns;
  for (const QString& m : masks) {
    const QString t = m.trimmed();
    if (!t.isEmpty() && !patterns.contains(t, Qt::CaseInsensitive)) patterns << t;
  }
  if (patterns.isEmpty()) return {};
  QString desc = description.trimmed();
  // The dialog reads the masks from the last parentheses, so a description that already shows
  // its masks loses them before ours go in.
  if (desc.endsWith(QLatin1Char(')'))) {
    const auto open = desc.lastIndexOf(QLatin1Char('('));
    if (open >= 0) desc = desc.left(open).trimmed();
  }
  if (desc.isEmpty()) desc = describeMasks(patterns);
  return desc + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

PickFileDialog& pickHook() {
  static PickFileDialog hook;
  return hook;
}

std::string chosen(QFileDialog& dialog) {
  if (execRaised(dialog) != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? std::string() : files.first().toStdString();
}

}  // namespace

std::unique_ptr<QMessageBox> buildMessageBox(const Box& box, QWidget* parent) {
  auto mb = std::make_unique<QMessageBox>(parent);
  mb->setWindowTitle(q(box.caption));
  mb->setTextFormat(Qt::PlainText);  // user texts are never markup
  // A long list (points kept, rows refused...) would make the box taller than a small screen and
  // put its buttons out of reach: the box shows its first lines and holds the whole text in its
  // details, which scroll.
  const QString text = q(box.text);
  const QStringList lines = text.split(QLatin1Char('\n'));
  if (lines.size() > kBoxLines) {
    mb->setText(lines.mid(0, kBoxLines).join(QLatin1Char('\n')) + QStringLiteral("\n… (") +
                QString::number(lines.size() - kBoxLines) + QString::fromUtf8(" líneas más: vea los detalles)"));
    mb->setDetailedText(text);
  } else {
    mb->setText(text);
  }
  mb->setIcon(iconOf(box.icon));
  mb->setStandardButtons(buttonsOf(box.buttons));
  mb->setEscapeButton(standardOf(closedAnswer(box.buttons)));
  // As on the system the suite comes from: the first button is the default one.
  const Answer first = box.buttons == Buttons::YesNo || box.buttons == Buttons::YesNoCancel ? Answer::Yes : Answer::Ok;
  mb->setDefaultButton(standardOf(first));
  return mb;
}

Answer runMessageBox(QMessageBox& box) {
  execRaised(box);
  switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    default: break;
  }
  if (box.standardButtons() & QMessageBox::Cancel) return Answer::Cancel;
  if (box.standardButtons() & QMessageBox::No) return Answer::No;
  return Answer::Ok;
}

QString dialogFilter(const std::string& filter) {
  const QStringList parts = q(filter).split(QLatin1Char('|'));
  if (parts.size() == 1) return masksFilter({}, parts.first().split(QLatin1Char(';')));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString f = masksFilter(parts[i], parts[i + 1].split(QLatin1Char(';')));
    if (!f.isEmpty()) filters << f;
  }
  return filters.join(QStringLiteral(";;"));
}

QString maskFilter(const std::string& mask) { return masksFilter({}, q(mask).split(QLatin1Char(','))); }

void setPickFileDialog(PickFileDialog dialog) { pickHook() = std::move(dialog); }

Answer QtInteraction::show(const Box& box) {
  if (!haveGui()) {
    // A program without windows (a tool, a script) still says what happened and goes on as
    // if the box had been closed.
    std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), box.text.c_str());
    return closedAnswer(box.buttons);
  }
  auto mb = buildMessageBox(box, ownerOr(box.owner));
  return runMessageBox(*mb);
}

std::string QtInteraction::browseFolder(const std::string& title, const std::string& start) {
  if (!haveGui()) return {};
  return QFileDialog::getExistingDirectory(ownerOr(nullptr), q(title), q(start),
                                          QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog)
      .toStdString();
}

std::string QtInteraction::openFile(const FileDialog& d) {
  if (!haveGui()) return {};
  QFileDialog dialog(ownerOr(nullptr), q(d.caption), q(d.folder), dialogFilter(d.filter));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  return chosen(dialog);
}

std::string QtInteraction::saveFile(const FileDialog& d) {
  if (!haveGui()) return {};
  QFileDialog dialog(ownerOr(nullptr), q(d.caption), q(d.folder), dialogFilter(d.filter));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The commands ask their own overwrite question when they run; a second one here would ask
  // twice about a file that may not even be written.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  if (!d.defaultExt.empty()) dialog.setDefaultSuffix(q(d.defaultExt));
  if (!d.fileName.empty()) dialog.selectFile(q(d.fileName));
  return chosen(dialog);
}

std::string QtInteraction::pickFile(const PickRequest& request) {
  if (!haveGui()) return {};
  if (pickHook()) return pickHook()(request, ownerOr(nullptr));
  QFileDialog dialog(ownerOr(nullptr), QString(), q(request.startFolder), maskFilter(request.mask));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (!request.offeredFolders.empty()) {
    QList<QUrl> urls;
    for (const std::string& f : request.offeredFolders) urls << QUrl::fromLocalFile(q(f));
    dialog.setSidebarUrls(urls);
  }
  return chosen(dialog);
}

void QtInteraction::runWork(QWidget* owner, const std::function<void()>& work, const ProgressSink& display) {
  if (display)
    runWithProgressDisplay(owner, work, display);
  else
    runWithProgressDialog(owner, work);
}

bool QtInteraction::waitForFolder(const std::string& text,
                                  const std::function<bool(const std::atomic<bool>& giveUp)>& wait) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return Interaction::waitForFolder(text, wait);
  progress(text);
  const bool had = runFolderWait(q(text), wait);
  if (had) progress("Procesando…");  // the work goes on: the wait is over
  return had;
}

bool QtInteraction::openDocument(const std::string& path) {
  if (!haveGui()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(q(path)));
}

}  // namespace ui
