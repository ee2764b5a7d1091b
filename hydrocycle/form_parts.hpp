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

// The group built into the form's controls of the same names; its grid for what the form adds.
template <class Form>
QGridLayout* addResultGroup(Form* form, const char* resultLabel) {
  const ResultGroup g = resultGroup(form, resultLabel);
  form->grbRsl = g.group;
  form->lblMdbOut = g.lblMdbOut;
  form->edtMdbOut = g.edtMdbOut;
  form->btnMdbOut = g.btnMdbOut;
  form->lblVlxOut = g.lblVlxOut;
  form->edtVlxOut = g.edtVlxOut;
  form->btnVlxOut = g.btnVlxOut;
  form->btnOk = g.btnOk;
  form->btnCls = g.btnCls;
  form->btnHlp = g.btnHlp;
  return g.grid;
}

// The save dialog of a result collection: SuggestFileName + ".vlx" proposed in the working folder,
// filter "Vector link file (*.vlx)|*.vlx"; the bare name of the choice goes into `edit`.
void chooseResultCollection(QLineEdit* edit);
// The same for the result database: SuggestFileName + ".Mdb", filter "Ms Access (*.Mdb)|*.Mdb".
void chooseResultDatabase(QLineEdit* edit);

}  // namespace hydrocycle
