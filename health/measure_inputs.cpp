#include "health/measure_inputs.hpp"

#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>
#include <QWidget>

#include <stdexcept>

#include "gisattr/gisattr.hpp"
#include "health/scratch.hpp"
#include "platform/base/files.hpp"
#include "platform/db/database.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/ui.hpp"
#include "tabletools/link_file.hpp"

namespace health {

std::string pickInputCollection(QWidget* form, const std::string& workingFolder, InputCollection& c) {
  if (form) form->showMinimized();
  const std::string answer = ui::pickFile(41, "*.vlx", workingFolder);
  if (form) form->showNormal();
  if (answer.empty()) return {};
  std::string file = answer, folder, bare, ext = ".vlx";
  if (!gisattr::PthFNmExt(file, folder, bare, ext)) return {};
  // Everything is read before the collection changes: a file that is not a usable link file
  // leaves it (and the form) as it was.
  const tabletools::LinkFileNames names = tabletools::readLinkFile(file);
  InputCollection read{file, names.vector, names.database, names.table, names.link};
  const std::string refused = tabletools::notALinkFile(file);
  std::string db = read.database, dbFolder, dbBare, dbExt = ".mdb";
  bool found = false;
  try {
    found = gisattr::PthFNmExt(db, dbFolder, dbBare, dbExt);
  } catch (const std::exception&) {
  }
  if (!found) throw std::runtime_error(refused + ": no se encuentra su base de datos " + read.database + ".");
  try {
    db::Database d = db::open(db, db::Access::ReadOnly);
    d.tables();
  } catch (const std::exception&) {
    throw std::runtime_error(refused + ": su base de datos " + db + " no se puede leer.");
  }
  read.database = db;
  c = read;
  return bare;
}

void fillTables(QComboBox* combo, const InputCollection& c) {
  const QSignalBlocker block(combo);
  combo->clear();
  {
    db::Database d = db::open(c.database, db::Access::ReadOnly);
    for (const std::string& t : d.tables()) combo->addItem(QString::fromStdString(t));
  }
  combo->setEnabled(true);
  combo->setCurrentText(QString::fromStdString(c.table));
}

bool fillFields(QListWidget* list, const std::string& database, const std::string& table) {
  list->clear();
  if (table.empty() || database.empty()) return false;
  db::Database d = db::open(database, db::Access::ReadOnly);
  const auto t = d.findTable(table);
  if (!t) return false;
  for (const auto& col : d.columns(*t)) list->addItem(QString::fromStdString(col.name));
  return true;
}

std::string chooseOutputCollection(const std::string& workingFolder) {
  const std::string name = gis::Engine::instance().SuggestFileName();
  return ui::saveFile("", "Vector link files (*.vlx)|*.vlx", workingFolder, name + ".vlx", "vlx");
}

bool confirmOutputCollection(const OutputCollection& out) {
  const std::string vlx = out.collectionPath() + ".vlx";
  if (base::resolveExisting(vlx) && !ui::confirmOverwrite(vlx)) return false;
  const std::string database = out.databasePath();
  return !base::resolveExisting(database) ||
         ui::question("Output file " + database + " already exists. Overwrite " + out.table + " y temporary tables (~$~)?",
                      "Warning", ui::Buttons::YesNoCancel) == ui::Answer::Yes;
}

}  // namespace health
