/*
 * A form for reference evapotranspiration: the user picks a method, a temperature unit, the
 * temperature inputs, the method's extra inputs, an optional mask and an output name. cmbEToChange
 * shows the inputs each method needs, and btnYesAll enables "Aceptar" only when every shown and
 * checked input has text. The pickers keep the chosen full paths in stored_. request turns the
 * edits into a RefEtRequest by resolving each shown name against those paths. btnYesClick
 * validates the request, runs referenceEt under a ui::Command and shows the resulting raster.
 */
#include "hydrocycle_refet/CclEvp.hpp"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gisattr/gisattr.hpp"
#include "hydrocycle_refet/refet.hpp"
#include "hydrocycle_refet/form_parts.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui.hpp"
#include "tabletools/typed_name.hpp"

namespace refet {
namespace {

using gis::engine;
using ui::q;
using ui::s;

}  // namespace

TfrmCclEvp::TfrmCclEvp(QWidget* caller) : QWidget(nullptr), caller_(caller) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromUtf8("Evapotranspiración de referencia"));
  build();
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  adjustSize();
  ui::placeOnScreen(this, {0, 70});
}

void TfrmCclEvp::build() {
  auto* main = new QVBoxLayout(this);

  // The method names in the combo are the constants request maps back to Method, so the texts must
  // stay identical.
  grbEvpClc = new QGroupBox(QString::fromUtf8("Método para calcular evapotranspiración"), this);
  auto* m = new QHBoxLayout(grbEvpClc);
  cmbETo = new QComboBox(grbEvpClc);
  cmbETo->addItems({kFao, kHargreaves, kThornthwaite, kTurc});
  m->addWidget(cmbETo);
  main->addWidget(grbEvpClc);

  grbOut = new QGroupBox(QString::fromUtf8("Resultados"), this);
  auto* o = new QHBoxLayout(grbOut);
  o->addWidget(new QLabel(QString::fromUtf8("Colección y prefijo del grupo"), grbOut));
  edtOut = new QLineEdit(grbOut);
  btnOut = smallButton("...", grbOut, ".vlx/.vct/.mdb/.rgf");
  o->addWidget(edtOut);
  o->addWidget(btnOut);
  main->addWidget(grbOut);

  grbInp = new QGroupBox(QString::fromUtf8("Geodatos de entrada"), this);
  auto* in = new QGridLayout(grbInp);
  in->addWidget(new QLabel(QString::fromUtf8("Temperatura en"), grbInp), 0, 0);
  cmbTpr = new QComboBox(grbInp);
  // A fixed list: a typed unit would have no conversion.
  cmbTpr->addItems({"C", "C*10", "F"});
  in->addWidget(cmbTpr, 0, 1);
  // Builds one check box, edit and "..." button row; the edit and button keep their space when
  // hidden, so boxToggled can show and hide them without moving the grid.
  auto row = [&](int r, const char* caption, QCheckBox*& box, QLineEdit*& edit, QPushButton*& btn, QWidget* parent,
                 QGridLayout* grid, const char* hint) {
    box = new QCheckBox(QString::fromUtf8(caption), parent);
    edit = new QLineEdit(parent);
    btn = smallButton("...", parent, hint);
    grid->addWidget(box, r, 0);
    grid->addWidget(edit, r, 1);
    grid->addWidget(btn, r, 2);
    ui::keepSpaceWhenHidden({edit, btn});
  };
  const char* groups = "*.rst, *.rgf, *.tsf";
  row(1, "media", chbTmd, edtTmd, btnTmd, grbInp, in, groups);
  row(2, "mínima", chbTmn, edtTmn, btnTmn, grbInp, in, groups);
  row(3, "máxima", chbTmx, edtTmx, btnTmx, grbInp, in, groups);
  // Mean temperature is checked and its edit shown from the start; the minimum and maximum rows
  // and all optional FAO rows start hidden.
  chbTmd->setChecked(true);
  for (QWidget* w : {static_cast<QWidget*>(edtTmn), static_cast<QWidget*>(btnTmn), static_cast<QWidget*>(edtTmx),
                     static_cast<QWidget*>(btnTmx)})
    w->setVisible(false);

  grbFAO = new QGroupBox(QString::fromUtf8("Datos opcionales"), grbInp);
  auto* fao = new QGridLayout(grbFAO);
  row(0, "viento", chbWnd, edtWnd, btnWnd, grbFAO, fao, nullptr);
  row(1, "humedad", chbHmd, edtHmd, btnHmd, grbFAO, fao, nullptr);
  row(2, "radiación", chbRdt, edtRdt, btnRdt, grbFAO, fao, nullptr);
  for (QWidget* w : {static_cast<QWidget*>(edtWnd), static_cast<QWidget*>(btnWnd), static_cast<QWidget*>(edtHmd),
                     static_cast<QWidget*>(btnHmd), static_cast<QWidget*>(edtRdt), static_cast<QWidget*>(btnRdt)})
    w->setVisible(false);
  in->addWidget(grbFAO, 4, 0, 1, 3);

  // The elevation model and the annual precipitation share one place.
  grbDEM = new QGroupBox(QString::fromUtf8("Altitud"), grbInp);
  auto* d = new QHBoxLayout(grbDEM);
  edtDEM = new QLineEdit(grbDEM);
  btnDEM = smallButton(".rst", grbDEM);
  d->addWidget(edtDEM);
  d->addWidget(btnDEM);
  grbPrc = new QGroupBox(QString::fromUtf8("Precipitación media anual"), grbInp);
  auto* p = new QHBoxLayout(grbPrc);
  edtPrc = new QLineEdit(grbPrc);
  btnPrc = smallButton("...", grbPrc, groups);
  p->addWidget(edtPrc);
  p->addWidget(btnPrc);
  // Only Turc shows the precipitation box. With its box hidden, btnYesAll does not ask for it.
  grbPrc->setVisible(false);
  in->addWidget(grbDEM, 5, 0, 1, 3);
  in->addWidget(grbPrc, 6, 0, 1, 3);

  chbMsk = new QCheckBox(QString::fromUtf8("Zona(s) a extraer :"), grbInp);
  btnWsh = smallButton("Cuenca(s)", grbInp, "Acceso al proceso de delimitación de cuenca");
  btnWsh->setFixedWidth(70);
  edtMsk = new QLineEdit(grbInp);
  btnMsk = smallButton("...", grbInp, "Archivo raster");
  auto* mk = new QHBoxLayout();
  mk->addWidget(chbMsk);
  mk->addWidget(btnWsh);
  mk->addWidget(edtMsk);
  mk->addWidget(btnMsk);
  in->addLayout(mk, 7, 0, 1, 3);
  ui::keepSpaceWhenHidden({btnWsh, edtMsk, btnMsk});
  for (QWidget* w : {static_cast<QWidget*>(btnWsh), static_cast<QWidget*>(edtMsk), static_cast<QWidget*>(btnMsk)})
    w->setVisible(false);
  chbTmp = new QCheckBox(QString::fromUtf8("Borrar temporales"), grbInp);
  chbTmp->setChecked(true);
  chbTmp->setToolTip(QString::fromUtf8("Elimina los archivos con prefijo ~$~"));
  in->addWidget(chbTmp, 8, 0, 1, 3);
  main->addWidget(grbInp);

  auto* buttons = new QHBoxLayout();
  btnYes = new QPushButton(QString::fromUtf8("Aceptar"), this);
  btnEnd = new QPushButton(QString::fromUtf8("Cerrar"), this);
  btnHlp = new QPushButton(QString::fromUtf8("Ayuda"), this);
  btnYes->setEnabled(false);
  btnHlp->setEnabled(false);
  for (QPushButton* b : {btnYes, btnEnd, btnHlp}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  main->addLayout(buttons);

  // Wraps a slot in ui::guard so a failure inside it is handled for this window instead of
  // escaping the signal.
  auto guarded = [this](void (TfrmCclEvp::*slot)()) {
    return [this, slot] { ui::guard(this, [&] { (this->*slot)(); }); };
  };
  connect(cmbETo, &QComboBox::currentIndexChanged, this, guarded(&TfrmCclEvp::cmbEToChange));
  // Every edit re-evaluates "Aceptar" as its text changes and takes double-clicks through
  // eventFilter. The wind, humidity and radiation edits get no special double-click action there.
  for (QLineEdit* e : {edtTmd, edtTmn, edtTmx, edtWnd, edtHmd, edtRdt, edtDEM, edtPrc, edtMsk, edtOut}) {
    connect(e, &QLineEdit::textChanged, this, [this] { btnYesAll(); });
    e->installEventFilter(this);
  }
  struct Box {
    QCheckBox* box;
    QLineEdit* edit;
    QPushButton* button;
  };
  // Each check box toggles only its own edit and button, which are captured by value with it.
  for (Box b : {Box{chbTmd, edtTmd, btnTmd}, Box{chbTmn, edtTmn, btnTmn}, Box{chbTmx, edtTmx, btnTmx},
                Box{chbWnd, edtWnd, btnWnd}, Box{chbHmd, edtHmd, btnHmd}, Box{chbRdt, edtRdt, btnRdt}})
    connect(b.box, &QCheckBox::clicked, this, [this, b] { boxToggled(b.box, b.edit, b.button); });
  connect(chbMsk, &QCheckBox::clicked, this, [this] {
    for (QWidget* w : {static_cast<QWidget*>(btnWsh), static_cast<QWidget*>(edtMsk), static_cast<QWidget*>(btnMsk)})
      w->setVisible(chbMsk->isChecked());
  });
  connect(btnTmd, &QPushButton::clicked, this, guarded(&TfrmCclEvp::btnTmdClick));
  connect(btnTmn, &QPushButton::clicked, this, guarded(&TfrmCclEvp::btnTmnClick));
  connect(btnTmx, &QPushButton::clicked, this, guarded(&TfrmCclEvp::btnTmxClick));
  connect(btnPrc, &QPushButton::clicked, this, guarded(&TfrmCclEvp::btnPrcClick));
  connect(btnDEM, &QPushButton::clicked, this, guarded(&TfrmCclEvp::btnDEMClick));
  connect(btnMsk, &QPushButton::clicked, this, guarded(&TfrmCclEvp::btnMskClick));
  connect(btnOut, &QPushButton::clicked, this, guarded(&TfrmCclEvp::btnOutClick));
  connect(btnYes, &QPushButton::clicked, this, guarded(&TfrmCclEvp::btnYesClick));
  connect(btnEnd, &QPushButton::clicked, this, &QWidget::close);
}

// Only the method decides visibility: FAO shows the optional data and altitude, Hargreaves only
// altitude, Turc only precipitation, and Thornthwaite none of them.
void TfrmCclEvp::cmbEToChange() {
  const QString m = cmbETo->currentText();
  grbFAO->setVisible(m == kFao);
  grbDEM->setVisible(m == kFao || m == kHargreaves);
  grbPrc->setVisible(m == kTurc);
}

// "Aceptar" needs the mean temperature and output edits filled even when the mean box is
// unchecked. Any checked row with an empty edit also blocks it, and hidden groups are not looked
// at. isHidden tests each group's own flag, so the rule holds before the form is first shown.
void TfrmCclEvp::btnYesAll() {
  auto filled = [](const QLineEdit* e) { return !e->text().trimmed().isEmpty(); };
  bool ok = filled(edtTmd) && filled(edtOut);
  for (auto [box, edit] : {std::pair{chbTmd, edtTmd}, std::pair{chbTmn, edtTmn}, std::pair{chbTmx, edtTmx},
                           std::pair{chbMsk, edtMsk}})
    if (box->isChecked() && !filled(edit)) ok = false;
  if (!grbDEM->isHidden() && !filled(edtDEM)) ok = false;
  if (!grbPrc->isHidden() && !filled(edtPrc)) ok = false;
  if (!grbFAO->isHidden()) {
    for (auto [box, edit] : {std::pair{chbWnd, edtWnd}, std::pair{chbHmd, edtHmd}, std::pair{chbRdt, edtRdt}})
      if (box->isChecked() && !filled(edit)) ok = false;
    // The FAO chain reads the minimum and maximum temperatures: both are required.
    if (!(chbTmn->isChecked() && filled(edtTmn) && chbTmx->isChecked() && filled(edtTmx))) ok = false;
  }
  btnYes->setEnabled(ok);
}

// Unchecking a row clears its text and resets its caption. clear() emits textChanged, which runs
// btnYesAll again. The stored path in stored_ is left as it was.
void TfrmCclEvp::boxToggled(QCheckBox* box, QLineEdit* edit, QPushButton* button) {
  const bool on = box->isChecked();
  edit->setVisible(on);
  button->setVisible(on);
  if (!on) {
    edit->clear();
    button->setText("...");
  }
}

// Cancelling the chooser clears the edit, the stored path and, with `caption`, the button text, so
// the row then names no file. Otherwise the full path goes to `slot`, and the edit and caption
// show the bare name and the lower-case extension.
void TfrmCclEvp::pick(int kind, const char* mask, QLineEdit* edit, QPushButton* button, std::string& slot,
                      bool caption) {
  std::string chosen = engine().PickFile(kind, mask ? mask : "");
  if (chosen.empty()) {
    edit->clear();
    slot.clear();
    if (caption) button->setText("...");
    return;
  }
  std::string folder, bare, ext;
  gisattr::PthFNmExt(chosen, folder, bare, ext);
  slot = chosen;
  edit->setText(q(bare));
  if (caption) button->setText(q(ext).toLower());
}

// The temperature and precipitation pickers accept a raster, a group or a series list; the
// elevation and mask pickers accept only rasters and keep the button caption.
void TfrmCclEvp::btnTmdClick() { pick(0, "*.rst,*.rgf,*.tsf", edtTmd, btnTmd, stored_.tmd, true); }
void TfrmCclEvp::btnTmnClick() { pick(0, "*.rst,*.rgf,*.tsf", edtTmn, btnTmn, stored_.tmn, true); }
void TfrmCclEvp::btnTmxClick() { pick(0, "*.rst,*.rgf,*.tsf", edtTmx, btnTmx, stored_.tmx, true); }
void TfrmCclEvp::btnPrcClick() { pick(0, "*.rst,*.rgf,*.tsf", edtPrc, btnPrc, stored_.prc, true); }
void TfrmCclEvp::btnDEMClick() { pick(1, "*.rst", edtDEM, btnDEM, stored_.dem, false); }
void TfrmCclEvp::btnMskClick() { pick(1, "*.rst", edtMsk, btnMsk, stored_.msk, false); }

// Only the bare name is kept; the folder chosen in the dialog is dropped, and a cancelled dialog
// leaves the edit unchanged.
void TfrmCclEvp::btnOutClick() {
  const std::string w = engine().GetWorkingFolder();
  const std::string chosen =
      ui::saveFile(s(windowTitle()), "Vector link file (*.vlx)", w, engine().SuggestFileName() + ".mdb", "vlx");
  if (chosen.empty()) return;
  std::string name = chosen, folder, bare, ext;
  gisattr::PthFNmExt(name, folder, bare, ext);
  edtOut->setText(q(bare));
}

RefEtRequest TfrmCclEvp::request(std::string* missing) const {
  RefEtRequest r;
  r.workingFolder = engine().GetWorkingFolder();
  const QString m = cmbETo->currentText();
  // Any text that matches none of the first three names is taken as Turc.
  r.method = m == kFao ? Method::Fao : m == kHargreaves ? Method::Hargreaves
           : m == kThornthwaite ? Method::Thornthwaite : Method::Turc;
  const QString u = cmbTpr->currentText();
  r.unit = u == "C*10" ? TemperatureUnit::CelsiusTimes10 : u == "F" ? TemperatureUnit::Fahrenheit : TemperatureUnit::Celsius;
  // The file each edit names: the picked one while it shows its name, else the name typed, found
  // as the picker finds it; an edit emptied by hand names none, whatever was picked before.
  const std::vector<std::string> series{".rst", ".rgf", ".tsf"}, raster{".rst"};
  // A row whose box is unchecked, or whose edit is blank, gives "". A null box means the row is
  // always read. A name the lookup cannot find also gives "", and only the first such row fills
  // `missing`, so the message names one input.
  auto take = [&](const QCheckBox* box, const QLineEdit* edit, const std::string& slot,
                  const std::vector<std::string>& exts, const char* what) {
    const std::string shown = s(edit->text().trimmed());
    if ((box != nullptr && !box->isChecked()) || shown.empty()) return std::string();
    std::string file = tabletools::typedFile(shown, slot, exts);
    if (file.empty() && missing && missing->empty())
      *missing = "No se encontró " + std::string(what) + " \"" + shown +
                 "\": escriba el nombre de un archivo que exista (" + (exts.size() > 1 ? ".rst, .rgf o .tsf" : ".rst") +
                 ") o elíjalo con \"...\".";
    return file;
  };
  r.tmd = take(chbTmd, edtTmd, stored_.tmd, series, "la temperatura media");
  r.tmn = take(chbTmn, edtTmn, stored_.tmn, series, "la temperatura mínima");
  r.tmx = take(chbTmx, edtTmx, stored_.tmx, series, "la temperatura máxima");
  // The elevation is read only for FAO and the annual precipitation only for Turc; for other
  // methods they stay empty in the request.
  if (r.method == Method::Fao) r.dem = take(nullptr, edtDEM, stored_.dem, raster, "la altitud");
  if (r.method == Method::Turc)
    r.precipitation = take(nullptr, edtPrc, stored_.prc, series, "la precipitación media anual");
  r.mask = take(chbMsk, edtMsk, stored_.msk, raster, "la zona a extraer");
  // The output is the text of the edit, not a resolved file.
  r.out = s(edtOut->text().trimmed());
  r.deleteTemporaries = chbTmp->isChecked();
  return r;
}

// The first unresolved file stops the run before refEtProblem is asked. Either refusal is shown as
// a validation message and nothing is written.
void TfrmCclEvp::btnYesClick() {
  // The command is given btnYesAll as the form's enabling rule for the button it holds.
  ui::Command command(this, btnYes, [this] { btnYesAll(); });
  std::string missing;
  const RefEtRequest r = request(&missing);
  if (!missing.empty()) return ui::validation(missing);
  if (const std::string p = refEtProblem(r); !p.empty()) {
    ui::validation(p);
    return;
  }
  command.run([&] {
    const std::string result = referenceEt(r);
    // Shown before the run lets the folder go: another window writing the same name afterwards
    // does not show in this window's map.
    engine().DisplayFile(result, "Quant", 0, 1, 0, 0, 0, -1, r.out + "rst");
  });
}

bool TfrmCclEvp::eventFilter(QObject* watched, QEvent* event) {
  // A double-click on an input edit opens its picker. On the output edit it fills in the engine's
  // suggested file name instead. On any other watched edit the event falls through to QWidget.
  // Handled double-clicks are consumed.
  if (event->type() == QEvent::MouseButtonDblClick) {
    auto run = [&](void (TfrmCclEvp::*slot)()) { ui::guard(this, [&] { (this->*slot)(); }); };
    if (watched == edtTmd) run(&TfrmCclEvp::btnTmdClick);
    else if (watched == edtTmn) run(&TfrmCclEvp::btnTmnClick);
    else if (watched == edtTmx) run(&TfrmCclEvp::btnTmxClick);
    else if (watched == edtPrc) run(&TfrmCclEvp::btnPrcClick);
    else if (watched == edtDEM) run(&TfrmCclEvp::btnDEMClick);
    else if (watched == edtMsk) run(&TfrmCclEvp::btnMskClick);
    else if (watched == edtOut) ui::guard(this, [&] { edtOut->setText(q(engine().SuggestFileName())); });
    else return QWidget::eventFilter(watched, event);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// The caller is brought back at the (0, 70) offset the form itself was placed at.
void TfrmCclEvp::closeEvent(QCloseEvent* event) {
  ui::bringBackCaller(caller_, QPoint(0, 70));
  QWidget::closeEvent(event);
}

}  // namespace refet
