#include "tabletools/table_pick.hpp"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"
#include "platform/db/database.hpp"
#include "platform/db/sources/table_source.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/ui.hpp"

namespace tabletools {

std::string pickReadableTable() {
  return gis::Engine::instance().PickFile(21, "*.mdb,*.dbf,*.xls,*.csv,*.txt", 1, 3, 0);
}

std::optional<ReadableTable> readableTable(const std::string& file) {
  std::string name = file, folder, bare, ext;
  if (!gisattr::PthFNmExt(name, folder, bare, ext)) return std::nullopt;
  std::string kind = base::lowerCase(ext);
  if (!db::isSourceKind(kind) || kind == ".sav") {
    ui::validation("El archivo " + name + " no es una tabla que se pueda leer (.mdb, .dbf, .xls, .csv, .txt).");
    return std::nullopt;
  }
  return ReadableTable{name, bare, kind};
}

void addTableInput(QGridLayout* grid, int row, int column, QLineEdit*& edit, QPushButton*& button, QComboBox*& table,
                   int tableSpan, const char* hint) {
  edit = new QLineEdit;
  edit->setReadOnly(true);
  button = new QPushButton("...");
  for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(button)}) w->setToolTip(hint);
  table = new QComboBox;
  grid->addWidget(new QLabel("Base de datos :"), row, column);
  grid->addWidget(edit, row, column + 1);
  grid->addWidget(button, row, column + 2);
  grid->addWidget(new QLabel("Tabla :"), row + 1, column);
  grid->addWidget(table, row + 1, column + 1, 1, tableSpan);
}

void fillTableCombo(QComboBox* table, const db::Database& source, const std::string& path, const std::string& kind) {
  table->clear();
  if (db::sourceHasTableList(kind)) {
    for (const auto& t : source.tables()) table->addItem(QString::fromStdString(t));
    table->setEnabled(true);
  } else {
    table->addItem(QString::fromStdString(db::sourceTableName(path)));
    table->setEnabled(false);
  }
}

void relistTableCombo(QComboBox* table, const db::Database& source, const std::string& chosen) {
  if (!table->isEnabled()) return;
  refillKeepingChoice(table, source.tables());
  table->setCurrentText(QString::fromStdString(chosen));
}

void refillKeepingChoice(QComboBox* combo, const std::vector<std::string>& items) {
  const QSignalBlocker block(combo);
  const QString chosen = combo->currentText();
  combo->clear();
  for (const auto& i : items) combo->addItem(QString::fromStdString(i));
  combo->setCurrentIndex(combo->findText(chosen));
}

void chooseNewTable(QComboBox* table, const db::Database& source, const std::string& newTable) {
  table->clear();
  for (const auto& t : source.tables()) table->addItem(QString::fromStdString(t));
  table->setCurrentText(QString::fromStdString(newTable));
  table->setEnabled(true);
}

}  // namespace tabletools
