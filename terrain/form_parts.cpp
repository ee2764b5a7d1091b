/*
 * Carries out the helpers the terrain forms share: files picked through the GIS engine's chooser
 * and resolved with gisattr::PthFNmExt, typed names looked up through tabletools::typedFile, and
 * output names kept in two places at once. For an output, the caller's string holds folder plus
 * bare name and the edit shows only the part after the folder. The two event filters are created
 * with the edit as their parent, so each lives and dies with its edit, and they turn a
 * double-click or the end of an edit into a call made through ui::guard.
 */
#include "terrain/form_parts.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QWidget>

#include <filesystem>
#include <stdexcept>

#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/ui.hpp"
#include "tabletools/typed_name.hpp"

namespace terrain {
namespace {

// Swallows the double-click (returns true) so the watched widget does not also handle it; every
// other event goes on unchanged.
class DoubleClickFilter : public QObject {
 public:
  DoubleClickFilter(QObject* parent, std::function<void()> handler) : QObject(parent), handler_(std::move(handler)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonDblClick) {
      ui::guard(qobject_cast<QWidget*>(watched), handler_);
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> handler_;
};

// Runs `handler` when Enter is released in the edit or the edit loses the focus after a change.
class ExitFilter : public QObject {
 public:
  ExitFilter(QLineEdit* edit, std::function<void()> handler) : QObject(edit), handler_(std::move(handler)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* edit = static_cast<QLineEdit*>(watched);
    const bool enter = event->type() == QEvent::KeyRelease && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                                                               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter);
    // The modified flag is cleared before the handler runs, so a focus-out after Enter, or a
    // second focus-out with nothing newly typed, does not run the handler again.
    if (enter || (event->type() == QEvent::FocusOut && edit->isModified())) {
      edit->setModified(false);
      ui::guard(edit, handler_);
    }
    // Enter and focus-out are still passed on, so the edit handles them as usual.
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> handler_;
};

}  // namespace

std::optional<PickedFile> pickAndResolve(int kind, const std::string& mask, const std::string& ext) {
  std::string file = gis::Engine::instance().PickFile(kind, mask, 1, 0, 0);
  if (file.empty()) return std::nullopt;
  PickedFile p;
  p.ext = ext;
  // PthFNmExt fills bare and ext, starting from the `ext` set above; a false result means the file
  // was not found, and the chooser's answer is then dropped.
  if (!gisattr::PthFNmExt(file, p.full, p.bare, p.ext)) return std::nullopt;
  p.full = file;
  return p;
}

std::string chosenFile(const QLineEdit* edit, const std::string& stored, const std::string& ext) {
  return chosenFile(s(edit->text()), stored, ext);
}

std::string chosenFile(const std::string& typed, const std::string& stored, const std::string& ext) {
  return tabletools::typedFile(typed, stored, {ext});
}

std::string chosenBase(const std::string& shown, const std::string& stored, const std::string& ext) {
  // The stored base gets `ext` so it can be compared with a full name; an empty stored base stays
  // "" rather than becoming the bare extension.
  std::string file = chosenFile(shown, stored.empty() ? stored : stored + ext, ext);
  // The resolved name is taken to end in `ext`: "/w/dem.rst" with ".rst" gives "/w/dem"; "" stays
  // "".
  if (file.size() >= ext.size()) file.resize(file.size() - ext.size());
  return file;
}

std::string notFoundMessage(const std::string& what, const std::string& shown, const std::string& button) {
  return "No se encontró " + what + " \"" + shown + "\": escriba el nombre de uno que exista o elíjalo con \"" +
         button + "\".";
}

void onDoubleClick(QLineEdit* edit, std::function<void()> handler) {
  edit->installEventFilter(new DoubleClickFilter(edit, std::move(handler)));
}

void onEditExit(QLineEdit* edit, std::function<void()> handler) {
  edit->installEventFilter(new ExitFilter(edit, std::move(handler)));
}

double shownNumber(const QString& text) {
  // Only "." is taken as the decimal point, whatever the locale.
  const auto v = base::parseTyped(s(text.trimmed()), base::Convention::Point);
  if (!v) throw std::runtime_error("La resolución '" + s(text) + "' no es un número.");
  return *v;
}

std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  // Both separators count: "a/b\c.rst" gives "a/b\".
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool chooseOutputName(QLineEdit* edit, std::string& full, const std::string& ext) {
  gis::Engine& engine = gis::Engine::instance();
  std::string chosen = ui::saveFile("", "Raster files (*" + ext + ")|*" + ext, engine.GetWorkingFolder(),
                                    engine.SuggestFileName());
  if (chosen.empty()) return false;
  const std::size_t cut = chosen.size() - ext.size();
  // The extension is dropped only when the name is longer than it, compared without case:
  // "DEM.RST" with ".rst" gives "DEM".
  if (chosen.size() > ext.size() && q(chosen.substr(cut)).compare(q(ext), Qt::CaseInsensitive) == 0) chosen.resize(cut);
  full = chosen;
  // The edit shows the name without its folder; the folder stays only in `full`.
  edit->setText(q(chosen.substr(folderOf(chosen).size())));
  return true;
}

void suggestOutputName(QLineEdit* edit, std::string& full) {
  gis::Engine& engine = gis::Engine::instance();
  edit->setText(q(engine.SuggestFileName()));
  full = engine.GetWorkingFolder() + s(edit->text());
}

void typedOutputName(const QLineEdit* edit, std::string& full) {
  // An emptied edit leaves `full` as it was.
  if (edit->text().isEmpty()) return;
  std::string folder = folderOf(full);
  // With no folder kept from before, the typed name goes into the working folder.
  if (folder.empty()) folder = gis::Engine::instance().GetWorkingFolder();
  full = folder + s(edit->text());
}

QHBoxLayout* buttonRow(QWidget* form, QPushButton*& yes, QPushButton*& end, QPushButton*& help) {
  auto* row = new QHBoxLayout();
  yes = new QPushButton("Aceptar", form);
  end = new QPushButton("Cerrar", form);
  help = new QPushButton("Ayuda", form);
  yes->setEnabled(false);
  row->addStretch();
  row->addWidget(yes);
  row->addWidget(end);
  row->addWidget(help);
  return row;
}

void placeForm(QWidget* form, int top, bool onTop) {
  if (onTop) form->setWindowFlag(Qt::WindowStaysOnTopHint);
  // The size is settled first, so the form can be kept within the screen when it is placed.
  form->adjustSize();
  ui::placeOnScreen(form, {0, top});
}

}  // namespace terrain
