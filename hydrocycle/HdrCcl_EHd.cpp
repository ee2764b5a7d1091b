/*
 * Charts the monthly flows of one station collection, optionally against a simulated one, below
 * the inputs. pickCollection fills a field list from the picked collection's table and keeps the
 * collection's full name in observed_ or simulated_. The user moves fields into the chosen lists
 * by double-click or drag, and removes them with Delete. readRequest checks the inputs and copies
 * the kept names and the chosen fields into a FlowChartRequest. btnOkClick reads the values and
 * draws the picture inside one command, then shows the picture and, with simulated flows, the
 * coefficient, and grows the form from inputHeight to chartHeight.
 */
#include "hydrocycle/HdrCcl_EHd.hpp"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFont>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

#include "hydrocycle/HdrCcl_Utl.hpp"
#include "hydrocycle/station_collection.hpp"
#include "hydrocycle/flow_chart.hpp"
#include "hydrocycle/widgets.hpp"
#include "platform/db/database.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui.hpp"

namespace hydrocycle {
namespace {

using gis::engine;
using ui::q;

// With auto-default off, the button never becomes the default button that Enter in an edit would
// press.
QPushButton* button(const char* text, QWidget* parent, const char* hint = nullptr) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  if (hint) b->setToolTip(QString::fromUtf8(hint));
  b->setAutoDefault(false);
  return b;
}

QLabel* label(const char* text, QWidget* parent, int x, int y) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->move(x, y);
  l->adjustSize();
  return l;
}

// The source list of a pair: several fields can be selected, and they can be dragged out but
// nothing can be dropped on it.
QListWidget* fieldList(QWidget* parent, QRect where) {
  auto* l = new QListWidget(parent);
  l->setSelectionMode(QAbstractItemView::ExtendedSelection);
  l->setDragEnabled(true);
  l->setDragDropMode(QAbstractItemView::DragOnly);
  l->setGeometry(where);
  return l;
}

// The chosen list of a pair, bound with setSource to the list its fields come from.
FieldDropList* chosenList(QWidget* parent, QListWidget* source, QRect where) {
  auto* l = new FieldDropList(parent);
  l->setSelectionMode(QAbstractItemView::ExtendedSelection);
  l->setSource(source);
  l->setGeometry(where);
  return l;
}

// The texts in list order, which is the order in which the fields go into the request.
std::vector<std::string> entries(const QListWidget* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
  return out;
}

// The fixed width of the form. The group box leaves 4 pixels on each side, and the chart is
// centred within this width.
const int kWidth = 505;

}  // namespace

// A top-level window with no parent, so it stays visible while the caller is hidden.
// WA_DeleteOnClose frees the form when it closes. The caller is held in a QPointer, so a caller
// deleted first is simply not shown again.
TfrmEHd::TfrmEHd(QWidget* caller) : QWidget(nullptr), caller_(caller) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setWindowTitle(QString::fromUtf8("Estaciones Hidrométricas"));

  grbBGd = new QGroupBox(QString::fromUtf8("Base de Geodatos"), this);
  grbBGd->setGeometry(4, 2, kWidth - 8, 254);
  lblVlx = label("Caudal Observado:", grbBGd, 10, 25);
  edtVlx = new QLineEdit(grbBGd);
  edtVlx->setReadOnly(true);
  edtVlx->setGeometry(136, 21, 284, 23);
  btnVlxIn = button(".vlx", grbBGd, "Colección vectorial");
  btnVlxIn->setGeometry(426, 20, 60, 25);
  label("Campos de la tabla", grbBGd, 10, 50);
  label(">", grbBGd, 240, 80);
  label("Campos para procesar", grbBGd, 254, 50);
  lsbItm = fieldList(grbBGd, {10, 66, 224, 64});
  lsbSlc = chosenList(grbBGd, lsbItm, {254, 66, 232, 64});

  chbRnfSml = new QCheckBox(QString::fromUtf8("Caudal simulado"), grbBGd);
  chbRnfSml->setGeometry(8, 138, 126, 22);
  edtRnfSml = new QLineEdit(grbBGd);
  edtRnfSml->setReadOnly(true);
  edtRnfSml->setGeometry(136, 137, 284, 23);
  btnRnfSml = button(".vlx", grbBGd, "Colección vectorial");
  btnRnfSml->setGeometry(426, 136, 60, 25);
  lblSmlItm = label("Campos de la tabla", grbBGd, 10, 164);
  lblSmlArw = label(">", grbBGd, 240, 194);
  lblSmlSlc = label("Campos para procesar", grbBGd, 254, 164);
  lsbSmlItm = fieldList(grbBGd, {10, 180, 224, 64});
  lsbSmlSlc = chosenList(grbBGd, lsbSmlItm, {254, 180, 232, 64});

  btnOk = button("Aceptar", this);
  btnOk->setGeometry(250, 262, 78, 27);
  btnCls = button("Cerrar", this);
  btnCls->setGeometry(334, 262, 78, 27);
  Button3 = button("Ayuda", this);  // no action
  Button3->setGeometry(418, 262, 78, 27);

  const QSize chart = flowChartSize();
  imgRnf = new QLabel(this);
  // The chart sits at y = inputHeight, just under the visible area, until btnOkClick raises the
  // height. For a chart 400 wide it goes at x = (505 - 400) / 2 = 52.
  imgRnf->setGeometry((kWidth - chart.width()) / 2, inputHeight, chart.width(), chart.height());
  lblNmeNash = label("Coeficiente de  correlación:", this, 10, inputHeight + chart.height() + 10);
  lblNash = new QLabel(this);
  QFont bold = lblNash->font();
  bold.setBold(true);
  lblNash->setFont(bold);
  lblNash->setGeometry(200, inputHeight + chart.height() + 10, 200, 18);
  // Both coefficient labels stay hidden until a run with simulated flows.
  lblNmeNash->setVisible(false);
  lblNash->setVisible(false);

  // Called directly while the box is unchecked, it disables the seven simulated controls and gives
  // the edit the buttons' colour.
  chbRnfSmlClick();  // the simulated inputs start disabled

  // Only the two chosen lists are filtered, for their Delete key.
  for (QListWidget* l : {static_cast<QListWidget*>(lsbSlc), static_cast<QListWidget*>(lsbSmlSlc)})
    l->installEventFilter(this);
  auto guarded = [this](void (TfrmEHd::*slot)()) { return [this, slot] { ui::guard(this, [&] { (this->*slot)(); }); }; };
  connect(btnVlxIn, &QPushButton::clicked, this, guarded(&TfrmEHd::btnVlxInClick));
  connect(btnRnfSml, &QPushButton::clicked, this, guarded(&TfrmEHd::btnRnfSmlClick));
  connect(chbRnfSml, &QCheckBox::clicked, this, guarded(&TfrmEHd::chbRnfSmlClick));
  connect(btnOk, &QPushButton::clicked, this, guarded(&TfrmEHd::btnOkClick));
  connect(btnCls, &QPushButton::clicked, this, guarded(&TfrmEHd::btnClsClick));
  // A double-click appends every selected source field, in list order. Fields already in the
  // chosen list are not checked here, so a field can be added twice.
  connect(lsbItm, &QListWidget::itemDoubleClicked, this, [this] { lsbSlc->addItems(selectedInListOrder(lsbItm)); });
  connect(lsbSmlItm, &QListWidget::itemDoubleClicked, this,
          [this] { lsbSmlSlc->addItems(selectedInListOrder(lsbSmlItm)); });

  // At height 295 only the inputs show; the chart area below stays out of sight.
  setFixedSize(kWidth, inputHeight);
  ui::placeOnScreen(this, {0, 78});
}

// Delete removes every selected item of either chosen list; deleting a QListWidgetItem takes it
// out of its list. Returning true stops the key there. Every other event goes on to the base
// class.
bool TfrmEHd::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == lsbSlc || watched == lsbSmlSlc) && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    for (QListWidgetItem* item : static_cast<QListWidget*>(watched)->selectedItems()) delete item;
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// The caller is shown again at (0, 78) before the close goes on.
void TfrmEHd::closeEvent(QCloseEvent* event) {
  ui::bringBackCaller(caller_, QPoint(0, 78));
  QWidget::closeEvent(event);
}

// A cancelled pick, or a collection that collectionProblem refuses (with its message), returns ""
// and leaves the form as it was. The table's columns are read before any control changes. The
// returned name is folder + bare + ".vlx".
std::string TfrmEHd::pickCollection(QLineEdit* edit, QListWidget* fields, QListWidget* chosen, const char* symbol) {
  std::string picked = engine().PickFile(41, "*.vlx");
  if (picked.empty()) return {};
  std::string folder, bare, vector, database, table, link, dbFile;
  if (std::string problem = collectionProblem(picked, folder, bare, vector, database, table, link, dbFile);
      !problem.empty()) {
    ui::validation(problem);
    return {};
  }
  std::vector<db::ColumnInfo> columns = db::open(dbFile, db::Access::ReadOnly).columns(table);
  edit->setText(q(bare));
  fields->clear();
  chosen->clear();
  for (const db::ColumnInfo& c : columns) fields->addItem(q(c.name));
  // Shows the collection's vector file (folder + vector + ".vct") with the symbol given by the
  // caller.
  engine().DisplayFile(folder + vector + ".vct", symbol, 1, 1, 0, 0, 0, -1);
  return folder + bare + ".vlx";
}

// Only a successful pick replaces the kept name; a cancel keeps the one picked before.
void TfrmEHd::btnVlxInClick() {
  std::string picked = pickCollection(edtVlx, lsbItm, lsbSlc, "Pnt_C04UniformRed1");
  if (!picked.empty()) observed_ = picked;
}

void TfrmEHd::btnRnfSmlClick() {
  std::string picked = pickCollection(edtRnfSml, lsbSmlItm, lsbSmlSlc, "PolyOutUniformBlack1");
  if (!picked.empty()) simulated_ = picked;
}

// The simulated edit, button, labels and both lists are switched on and off together by the box.
void TfrmEHd::chbRnfSmlClick() {
  const bool on = chbRnfSml->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{edtRnfSml, btnRnfSml, lblSmlItm, lblSmlArw, lblSmlSlc, lsbSmlItm,
                                                   lsbSmlSlc})
    w->setEnabled(on);
  // The edit in the window's colour while it can be filled, in the buttons' colour otherwise.
  QPalette p = edtRnfSml->palette();
  p.setColor(QPalette::Base, on ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
  edtRnfSml->setPalette(p);
}

// The checks run in this order: blank edits, an empty observed list, then, with simulated flows,
// an empty simulated list and unequal counts. For example, 3 observed fields against 2 simulated
// ones are refused. Simulated names and fields are copied only when the box is checked.
bool TfrmEHd::readRequest(FlowChartRequest& r) {
  r.workingFolder = engine().GetWorkingFolder();
  r.simulated = chbRnfSml->isChecked();
  if (edtVlx->text().isEmpty() || (r.simulated && edtRnfSml->text().isEmpty())) {
    ui::validation("Llenar campos en blanco.");
    return false;
  }
  if (lsbSlc->count() == 0) {
    ui::validation("Agregar campos a procesar de caudal observado.");
    return false;
  }
  if (r.simulated) {
    if (lsbSmlSlc->count() == 0) {
      ui::validation("Agregar campos a procesar de caudal simulado.");
      return false;
    }
    if (lsbSmlSlc->count() != lsbSlc->count()) {
      ui::validation("Los campos de caudal observado y simulado no son iguales.");
      return false;
    }
  }
  r.observed = observed_;
  r.observedFields = entries(lsbSlc);
  if (r.simulated) {
    r.simulatedCollection = simulated_;
    r.simulatedFields = entries(lsbSmlSlc);
  }
  return true;
}

// ui::Command is given btnOk for the whole click; a refused request ends the click before anything
// is read.
void TfrmEHd::btnOkClick() {
  ui::Command command(this, btnOk);
  FlowChartRequest r;
  if (!readRequest(r)) return;
  FlowValues values;
  QImage picture;
  // The bitmap is written inside the run, while it holds the working folder: another window
  // charting the same station waits for it, and the picture shown is the one this run drew.
  command.run([&] {
    ui::progress("Lectura de los caudales");
    values = readFlowValues(r);
    // A picture is drawn and saved only when values were read.
    if (!values.empty) picture = saveFlowChart(r.workingFolder, values);
  });
  if (values.empty) {
    ui::validation("La tabla no tiene registros.");
    return;
  }
  // With observed flows only, the coefficient labels are hidden and the text is emptied.
  lblNmeNash->setVisible(r.simulated);
  lblNash->setVisible(r.simulated);
  lblNash->setText(r.simulated ? q(correlationText(values.r)) : QString());
  imgRnf->setPixmap(QPixmap::fromImage(picture));
  // The temporary files go after the picture is already held as a QImage and shown.
  TfrmUtl().DeleteTmpFiles(r.workingFolder);
  // The form grows to 615 so the chart below 295 and the coefficient line become visible.
  setFixedSize(kWidth, chartHeight);
}

// close() goes through closeEvent, which shows the caller again.
void TfrmEHd::btnClsClick() { close(); }

}  // namespace hydrocycle
