#include "tabletools/Str.hpp"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/ui/screen.hpp"
#include "platform/ui/text.hpp"

namespace tabletools {

namespace {

using ui::q;

const std::vector<std::string> kCommonSpatial = {"Localidad", "Parroquia", "Municipio", "Canton",
                                                 "Estado",    "Provincia", "País",      "Unidad espacial"};

struct Theme {
  const char* name;
  const char* spatialFirst;  // "" when the theme has none
  std::vector<std::string> fields, tables, groups;
};

const std::vector<Theme>& themes() {
  static const std::vector<Theme> t = {
      {"Agua", "Estación", {"Variable", "Día", "Meses", "Año", "Periodo", "Campo(s)"},
       {"Día", "Meses", "Año", "Periodo", "Tabla(s)"}, {"Meses", "Año", "Periodo", "Coleccion(es)"}},
      {"Salud", "Unidad médica", {"Edad", "Causa", "Periodo", "Sexo", "Campo(s)"},
       {"Causa", "Periodo", "Sexo", "Tabla(s)"}, {"Periodo", "Sexo", "Coleccion(es)"}},
      {"Población", "", {"Edad", "Año", "Periodo", "Sexo", "Campo(s)"}, {"Año", "Periodo", "Sexo", "Tabla(s)"},
       {"Periodo", "Sexo", "Coleccion(es)"}},
  };
  return t;
}

QComboBox* wordCombo() {
  auto* c = new QComboBox;
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  return c;
}

}  // namespace

TfrmStr::TfrmStr(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle("Estructura");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* top = new QVBoxLayout(this);
  auto* theme = new QHBoxLayout;
  theme->addWidget(new QLabel(QString::fromUtf8("Temática : ")));
  cmbThm = new QComboBox;
  for (const auto& t : themes()) cmbThm->addItem(QString::fromUtf8(t.name));
  cmbThm->setCurrentIndex(1);  // "Salud"
  theme->addWidget(cmbThm, 1);
  top->addLayout(theme);

  auto* grpStrOut = new QGroupBox("Bases de datos");
  auto* g = new QGridLayout(grpStrOut);
  g->addWidget(new QLabel("Estructura "), 0, 0);
  g->addWidget(new QLabel("Variable"), 0, 1);
  cmbRcr = wordCombo();
  cmbFld = wordCombo();
  cmbTbl = wordCombo();
  cmbGrp = wordCombo();
  const char* labels[] = {"Por renglón :", "Por campo :", "Por tabla :", "Por colección :"};
  QComboBox* combos[] = {cmbRcr, cmbFld, cmbTbl, cmbGrp};
  for (int i = 0; i < 4; ++i) {
    g->addWidget(new QLabel(QString::fromUtf8(labels[i])), i + 1, 0);
    combos[i]->setMinimumWidth(200);
    g->addWidget(combos[i], i + 1, 1);
  }
  top->addWidget(grpStrOut);

  auto* buttons = new QHBoxLayout;
  btnYes = new QPushButton("Aceptar");
  btnHlp = new QPushButton("?");
  btnHlp->setToolTip("Ayuda");
  buttons->addWidget(btnYes);
  buttons->addWidget(btnHlp);
  top->addLayout(buttons);

  connect(cmbThm, &QComboBox::currentIndexChanged, this, [this] { cmbThmChange(); });
  connect(cmbRcr, &QComboBox::currentTextChanged, this, [this] { cmbRcrChange(); });
  connect(cmbFld, &QComboBox::currentTextChanged, this, [this] {
    if (!rebuilding_) cmbFldChange();
  });
  connect(cmbTbl, &QComboBox::currentTextChanged, this, [this] {
    if (!rebuilding_) cmbTblChange();
  });
  connect(cmbGrp, &QComboBox::currentTextChanged, this, [this] { cmbGrpChange(); });
  connect(btnYes, &QPushButton::clicked, this, [this] { btnYesClick(); });
  // The lists of the selected theme, before anyone listens: the program applies the theme again
  // once the preparation form is connected.
  cmbThmChange();
  adjustSize();
  ui::placeOnScreen(this, {130, 180});
}

std::vector<std::string> TfrmStr::items(const QComboBox* combo) const {
  std::vector<std::string> out;
  for (int i = 0; i < combo->count(); ++i) out.push_back(combo->itemText(i).toStdString());
  return out;
}

void TfrmStr::fill(QComboBox* combo, const std::vector<std::string>& words, int select) {
  QSignalBlocker block(combo);
  combo->clear();
  for (const auto& w : words) combo->addItem(q(w));
  combo->setCurrentIndex(select);
}

void TfrmStr::cmbThmChange() {
  const Theme& t = themes()[size_t(std::max(0, cmbThm->currentIndex()))];
  std::vector<std::string> spatial;
  if (*t.spatialFirst) spatial.push_back(t.spatialFirst);
  spatial.insert(spatial.end(), kCommonSpatial.begin(), kCommonSpatial.end());
  rebuilding_ = true;
  fill(cmbRcr, spatial, 0);
  fill(cmbFld, t.fields, 0);
  fill(cmbTbl, t.tables, 0);
  fill(cmbGrp, t.groups, 0);
  rebuilding_ = false;
  emit spatialWordChanged(cmbRcr->currentText());
  emit fieldsWordChanged(cmbFld->currentText());
  emit tablesWordChanged(cmbTbl->currentText());
  cmbGrpChange();
  cmbFldChange();
}

void TfrmStr::cmbRcrChange() { emit spatialWordChanged(cmbRcr->currentText()); }

void TfrmStr::cmbFldChange() {
  // The table words: the column words without the one chosen for the columns.
  const QString column = cmbFld->currentText();
  const QString shown = cmbTbl->currentText();
  std::vector<std::string> words;
  for (const auto& w : items(cmbFld))
    if (q(w) != column) words.push_back(w);
  rebuilding_ = true;
  fill(cmbTbl, words, -1);
  if (shown == column) {
    cmbTbl->setCurrentIndex(0);
  } else {
    const int at = cmbTbl->findText(shown);
    if (at >= 0) cmbTbl->setCurrentIndex(at);
    else cmbTbl->setCurrentText(shown);
  }
  rebuilding_ = false;
  emit fieldsWordChanged(column);
  cmbTblChange();
}

void TfrmStr::cmbTblChange() {
  // The collection words: the table words without the one chosen for the tables.
  const QString table = cmbTbl->currentText();
  const QString shown = cmbGrp->currentText();
  std::vector<std::string> words;
  for (const auto& w : items(cmbTbl))
    if (q(w) != table) words.push_back(w);
  {
    QSignalBlocker block(cmbGrp);
    fill(cmbGrp, words, -1);
    if (shown == table || shown == cmbFld->currentText()) {
      cmbGrp->setCurrentIndex(0);
    } else {
      const int at = cmbGrp->findText(shown);
      if (at >= 0) cmbGrp->setCurrentIndex(at);
      else cmbGrp->setCurrentText(shown);
    }
  }
  emit tablesWordChanged(table);
  cmbGrpChange();
}

void TfrmStr::cmbGrpChange() { emit resultCaptionChanged("Resultado (" + cmbGrp->currentText() + ")"); }

std::vector<std::string> TfrmStr::otherParameterNames() const {
  std::vector<std::string> out;
  for (int i = 0; i < cmbGrp->count(); ++i)
    if (i != cmbGrp->currentIndex()) out.push_back(cmbGrp->itemText(i).toStdString());
  return out;
}

void TfrmStr::btnYesClick() {
  hide();
  emit accepted();
}

void TfrmStr::closeEvent(QCloseEvent* e) {
  emit closed();
  e->accept();
}

}  // namespace tabletools
