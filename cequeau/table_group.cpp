#include "cequeau/table_group.hpp"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace cequeau {

TableGroup makeTableGroup(const QString& caption, const QString& fileLabel) {
  TableGroup t;
  t.group = new QGroupBox(caption);
  auto* g = new QGridLayout(t.group);
  t.edtCsv = new QLineEdit;
  t.edtCsv->setMinimumWidth(320);
  t.btnCsv = new QPushButton(".csv");
  t.btnCsv->setToolTip("Base de datos");
  t.cmbNdt = new QComboBox;
  t.cmbNdt->setEditable(true);
  t.cmbSpr = new QComboBox;
  t.cmbSpr->setEditable(true);
  g->addWidget(new QLabel(fileLabel), 0, 0, 1, 2);
  g->addWidget(t.edtCsv, 1, 0);
  g->addWidget(t.btnCsv, 1, 1);
  g->addWidget(new QLabel("Dato faltante:"), 2, 0);
  g->addWidget(t.cmbNdt, 3, 0);
  g->addWidget(new QLabel("Separador de columnas:"), 4, 0);
  g->addWidget(t.cmbSpr, 5, 0);
  return t;
}

QStringList separatorItems() { return {";", "<espacio>", "<tabulador>", ","}; }

const char* const kTableFilter =
    "Texto separado por comas (*.csv)|*.csv|Archivos de texto (*.txt)|*.txt|Todos los archivos (*.*)|*.*";

void fillOnce(QComboBox* combo, bool& filled, const QStringList& items) {
  if (filled) return;
  combo->addItems(items);
  filled = true;
}

void chooseTableDefaults(const TableGroup& table) {
  table.cmbNdt->setCurrentText("-1000");
  table.cmbSpr->setCurrentText(",");
}

QHBoxLayout* commandRow(const QString& yesText, QPushButton*& yes, QPushButton*& end, QLineEdit*& status) {
  yes = new QPushButton(yesText);
  end = new QPushButton("Cerrar");
  status = new QLineEdit;
  status->setEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(yes);
  buttons->addWidget(end);
  return buttons;
}

}  // namespace cequeau
