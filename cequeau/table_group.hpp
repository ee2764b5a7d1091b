#pragma once
// The group of controls by which resultgraph and hydroimport name their delimited table: the
// table's edit and ".csv" button, the missing-value combo and the column-separator combo, with the
// separator items both offer; and the row of their run button and status line.
#include <QString>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace cequeau {

struct TableGroup {
  QGroupBox* group;
  QLineEdit* edtCsv;
  QPushButton* btnCsv;  // ".csv", hint "Base de datos"
  QComboBox* cmbNdt;    // "Dato faltante:"
  QComboBox* cmbSpr;    // "Separador de columnas:"
};

// A group box captioned `caption` whose first label is `fileLabel`; both combos are editable and
// empty (each form fills them once).
TableGroup makeTableGroup(const QString& caption, const QString& fileLabel);

// The items of the column-separator combo: ";", "<espacio>", "<tabulador>", ",".
QStringList separatorItems();

// The open dialog's filter for the table: comma-separated text, text files, all files.
extern const char* const kTableFilter;

// What the combos' change handlers do: the first call adds `items` and sets `filled`; later calls
// (every change of the text) do nothing.
void fillOnce(QComboBox* combo, bool& filled, const QStringList& items);

// The combos' first choice once filled: missing value "-1000", separator ",".
void chooseTableDefaults(const TableGroup& table);

// The run button captioned `yesText` and "Cerrar" at the right of a row, and the disabled status
// line the form puts below it.
QHBoxLayout* commandRow(const QString& yesText, QPushButton*& yes, QPushButton*& end, QLineEdit*& status);

}  // namespace cequeau
