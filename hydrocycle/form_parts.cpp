/*
 * Builds the Resultados group box with two grid rows, each a label, an edit and a choose button:
 * one for the database and one for the result collection. Below them, a right-aligned row of
 * Aceptar, Cerrar and Ayuda spans all three columns, and the widgets are returned for the form to
 * keep. The two choose functions open the shared save dialog with the collection and database
 * filters and extensions.
 */
#include "hydrocycle/form_parts.hpp"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "hydrocycle/balance_forms.hpp"

namespace hydrocycle {
namespace {

QPushButton* button(const char* text, QWidget* parent, const char* hint = nullptr) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  if (hint) b->setToolTip(QString::fromUtf8(hint));
  // With autoDefault off, a focused button does not become the dialog's default, so Enter in an
  // edit does not press it.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

ResultGroup resultGroup(QWidget* parent, const char* resultLabel) {
  ResultGroup g;
  g.group = new QGroupBox(QString::fromUtf8("Resultados"), parent);
  // Every widget and layout is parented to the group, which owns them.
  auto* r = g.grid = new QGridLayout(g.group);
  g.lblMdbOut = new QLabel(QString::fromUtf8("Base de Datos:"), g.group);
  g.edtMdbOut = new QLineEdit(g.group);
  g.btnMdbOut = button(".mdb", g.group);
  g.lblVlxOut = new QLabel(QString::fromUtf8(resultLabel), g.group);
  g.edtVlxOut = new QLineEdit(g.group);
  g.edtVlxOut->setToolTip("*.vlx / *.ts");
  g.btnVlxOut = button(".vlx", g.group, "*.vlx / *.ts");
  r->addWidget(g.lblMdbOut, 0, 0);
  r->addWidget(g.edtMdbOut, 0, 1);
  r->addWidget(g.btnMdbOut, 0, 2);
  r->addWidget(g.lblVlxOut, 1, 0);
  r->addWidget(g.edtVlxOut, 1, 1);
  r->addWidget(g.btnVlxOut, 1, 2);
  auto* buttons = new QHBoxLayout();
  g.btnOk = button("Aceptar", g.group);
  g.btnCls = button("Cerrar", g.group);
  g.btnHlp = button("Ayuda", g.group);
  buttons->addStretch();
  buttons->addWidget(g.btnOk);
  buttons->addWidget(g.btnCls);
  buttons->addWidget(g.btnHlp);
  // The button row sits in grid row 2, spanning columns 0 to 2; the leading stretch pushes the
  // buttons to the right.
  r->addLayout(buttons, 2, 0, 1, 3);
  return g;
}

void chooseResultCollection(QLineEdit* edit) {
  chooseOutput(edit, "Vector link file (*.vlx)|*.vlx", ".vlx", "vlx");
}

void chooseResultDatabase(QLineEdit* edit) { chooseOutput(edit, "Ms Access (*.Mdb)|*.Mdb", ".Mdb", "Mdb"); }

}  // namespace hydrocycle
