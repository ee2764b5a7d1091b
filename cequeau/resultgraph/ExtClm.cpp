#include "cequeau/resultgraph/ExtClm.hpp"

#include <QComboBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "cequeau/resultgraph/graphic_headers.hpp"
#include "cequeau/status_line.hpp"
#include "cequeau/table_group.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui.hpp"

namespace resultgraph {

namespace {
using ui::q;
using ui::s;
}  // namespace

TfrmCqo::TfrmCqo(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromUtf8("Gráfico de Resultados"));
  const cequeau::TableGroup table =
      cequeau::makeTableGroup(QString::fromUtf8("Resultados"), "Nombre del archivo de resultados:");
  edtCsv = table.edtCsv;
  btnCsv = table.btnCsv;
  cmbNdt = table.cmbNdt;
  cmbSpr = table.cmbSpr;

  QHBoxLayout* buttons = cequeau::commandRow("Procesar", btnYes, btnEnd, edtMsg);
  auto* v = new QVBoxLayout(this);
  v->addWidget(table.group);
  v->addLayout(buttons);
  v->addWidget(edtMsg);

  // FormCreate
  edtMsg->setText("Cargando datos...");
  cmbNdtChange();
  cmbSprChange();
  cequeau::chooseTableDefaults(table);

  connect(btnCsv, &QPushButton::clicked, this, [this] { ui::guard(this, [&] { btnCsvClick(); }); });
  connect(btnYes, &QPushButton::clicked, this, [this] { ui::guard(this, [&] { btnYesClick(); }); });
  connect(btnEnd, &QPushButton::clicked, this, [this] { btnEndClick(); });
  connect(cmbNdt, &QComboBox::currentTextChanged, this, [this] { cmbNdtChange(); });
  connect(cmbSpr, &QComboBox::currentTextChanged, this, [this] { cmbSprChange(); });
  adjustSize();
}

void TfrmCqo::cmbNdtChange() {
  cequeau::fillOnce(cmbNdt, ndtFilled_, {"-9999.99", "NO_D", QString::fromUtf8("<vacío>"), "-99999", "-1000"});
}

void TfrmCqo::cmbSprChange() { cequeau::fillOnce(cmbSpr, sprFilled_, cequeau::separatorItems()); }

void TfrmCqo::btnCsvClick() {
  const std::string chosen = ui::openFile("Abrir", cequeau::kTableFilter, s(folder_));
  if (chosen.empty()) return;  // a cancelled dialog changes nothing
  edtCsv->setText(q(chosen));
  const qsizetype cut = edtCsv->text().lastIndexOf(QRegularExpression("[/\\\\]"));
  folder_ = cut >= 0 ? edtCsv->text().left(cut + 1) : QString();
}

void TfrmCqo::btnYesClick() {
  ui::Command command(this, btnYes);
  // Given before the status line is written: a run that never starts puts back what it showed.
  command.showProgressIn(cequeau::statusLine(edtMsg));
  const std::string csv = s(edtCsv->text());
  const std::string separator = separatorText(s(cmbSpr->currentText()));
  edtMsg->setText("Procesando espere...");
  bool written = false;
  try {
    command.run([&] { written = writeGraphicHeaders(csv, separator); });
  } catch (...) {
    if (!command.putBack()) edtMsg->setText("");
    throw;
  }
  if (!written) {
    edtMsg->setText("");
    return;
  }
  edtMsg->setText("EL PROCESO HA FINALIZADO");
  ui::message("El proceso ha concluido con exito!!!");
}

void TfrmCqo::btnEndClick() { close(); }

}  // namespace resultgraph
