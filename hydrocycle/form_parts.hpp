#pragma once
// The "Resultados" group of the precipitation (and its climate and temperature variants) and
// evapotranspiration forms, and the save dialogs of the result names every balance form shares.
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace hydrocycle {

// "Base de Datos:" with its edit and ".mdb" button, `resultLabel` with the result's edit and
// ".vlx" button (hint "*.vlx / *.ts"), and "Aceptar", "Cerrar", "Ayuda" at the right below them.
struct ResultGroup {
  QGroupBox* group;
  QGridLayout* grid;
  QLabel* lblMdbOut;
  QLineEdit* edtMdbOut;
  QPushButton* btnMdbOut;
  QLabel* lblVlxOut;
  QLineEdit* edtVlxOut;
  QPushButton* btnVlxOut;
  QPushButton* btnOk;
  QPushButton* btnCls;
  QPushButton* btnHlp;
};
ResultGroup resultGroup(QWidget* parent, const char* resultLabel);

// The save dialog of a result collection: SuggestFileName + ".vlx" proposed in the working folder,
// filter "Vector link file (*.vlx)|*.vlx"; the bare name of the choice goes into `edit`.
void chooseResultCollection(QLineEdit* edit);
// The same for the result database: SuggestFileName + ".Mdb", filter "Ms Access (*.Mdb)|*.Mdb".
void chooseResultDatabase(QLineEdit* edit);

}  // namespace hydrocycle
