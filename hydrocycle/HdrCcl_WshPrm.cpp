/*
 * Gathers an elevation model, a watershed region given as one raster or as a raster group, and
 * three output names, then runs the watershed parameter computation. Accept fills a WshPrmRequest
 * from the pickers' members and edits, checks it, clears earlier results as the run starts and
 * runs RunWshPrm through a ui::Command. Afterwards the results panel shows the collection's table,
 * one chooser item per watershed id, and that watershed's curve and profile bitmaps. Later choices
 * reread the bitmaps, checked against what the run recorded in madePictures_. The delimitation
 * button opens TfrmWshDlm, whose hand-back sets the region.
 */
#include "hydrocycle/HdrCcl_WshPrm.hpp"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <map>
#include <optional>

#include "gisattr/gisattr.hpp"
#include "hydrocycle/HdrCcl_WshDlm.hpp"
#include "hydrocycle/wsh_command.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/db/database.hpp"
#include "platform/db/table_image.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/table_view.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui.hpp"

namespace hydrocycle {
namespace {

using gis::engine;
using ui::q;
using ui::s;

// Every button here is 44 pixels wide; a hint, when given, becomes its tooltip.
QPushButton* button(const char* text, QWidget* parent, const char* hint = nullptr) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  if (hint) b->setToolTip(QString::fromUtf8(hint));
  b->setAutoDefault(false);
  b->setFixedWidth(44);
  return b;
}

// Reads one field of a raster's documentation file by its code and throws when the text does not
// parse, so callers stop before using a bad value.
double docNumber(const std::string& file, int code) {
  const std::string text = engine().ReadRasterDocField(file, code);
  auto v = base::parseNumber(text);
  if (!v) throw std::runtime_error(file + ": '" + text + "' no es un número.");
  return *v;
}

// A bitmap as read now; null when it is missing or unreadable.
QImage readBitmap(const std::string& file) {
  // A missing file gives a null image, which showBitmap skips.
  const auto found = base::resolveExisting(file);
  return found ? QImage(q(found->string())) : QImage();
}

void showBitmap(QLabel* picture, const QImage& image) {
  if (!image.isNull()) picture->setPixmap(QPixmap::fromImage(image));  // a missing bitmap leaves the picture as it was
}

}  // namespace

TfrmWshPrm::TfrmWshPrm(QWidget* caller) : QWidget(nullptr), caller_(caller) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setWindowTitle(QString::fromUtf8("Parámetros de cuenca"));
  // Inputs and outputs on the left (489 pixels); the results panel to their right, so the form fits
  // the height of a laptop screen.
  auto* main = new QHBoxLayout(this);
  auto* left = new QVBoxLayout();
  main->addLayout(left);

  grbBGd = new QGroupBox(QString::fromUtf8("Base de Geodatos"), this);
  auto* g = new QGridLayout(grbBGd);
  lblAlt = new QLabel(QString::fromUtf8("Modelo Numérico de Altitud:"), grbBGd);
  edtAlt = new QLineEdit(grbBGd);
  edtAlt->setReadOnly(true);
  btnAlt = button(".rst", grbBGd, "Entrar la altitud original (no corregida).");
  edtAlt->setToolTip(btnAlt->toolTip());
  g->addWidget(lblAlt, 0, 0);
  g->addWidget(edtAlt, 0, 1);
  g->addWidget(btnAlt, 0, 2);
  lblRgn = new QLabel(QString::fromUtf8("Limite de cuenca:"), grbBGd);
  edtRgn = new QLineEdit(grbBGd);
  edtRgn->setReadOnly(true);
  btnRgnRst = button(".rst", grbBGd);
  btnRgnRgf = button(".rgf", grbBGd);
  g->addWidget(lblRgn, 1, 0);
  g->addWidget(edtRgn, 1, 1);
  auto* rgnButtons = new QHBoxLayout();
  rgnButtons->addWidget(btnRgnRst);
  rgnButtons->addWidget(btnRgnRgf);
  g->addLayout(rgnButtons, 1, 2);
  LblPhp = new QLabel(QString::fromUtf8("Incremento en altitud:"), grbBGd);
  edtPhp = new QLineEdit(grbBGd);
  // The increment is never typed: btnAltClick computes it, and btnYesClick sends its text.
  edtPhp->setReadOnly(true);
  edtPhp->setFixedWidth(40);
  btnObtWsh = new QPushButton(QString::fromUtf8("Delimitación"), grbBGd);
  btnObtWsh->setAutoDefault(false);
  btnObtWsh->setVisible(false);
  g->addWidget(LblPhp, 2, 0);
  auto* php = new QHBoxLayout();
  php->addWidget(edtPhp);
  php->addStretch();
  php->addWidget(btnObtWsh);
  g->addLayout(php, 2, 1, 1, 2);
  left->addWidget(grbBGd);

  grbRsl = new QGroupBox(QString::fromUtf8("Resultados"), this);
  grbRsl->setStyleSheet("QGroupBox { color: blue; }");
  auto* rg = new QGridLayout(grbRsl);
  // Output rows stay editable for typed names; a double-click fills in the engine's suggested
  // name.
  auto outRow = [&](int r, QLabel*& label, const char* text, QLineEdit*& edit, QPushButton*& b, const char* ext,
                    const char* hint) {
    label = new QLabel(QString::fromUtf8(text), grbRsl);
    edit = new QLineEdit(grbRsl);
    edit->installEventFilter(this);
    b = button(ext, grbRsl, hint);
    rg->addWidget(label, r, 0);
    rg->addWidget(edit, r, 1);
    rg->addWidget(b, r, 2);
  };
  outRow(0, lblVlxOut, "Parámetros de cuenca:", edtVlxOut, btnVlxOut, ".vlx", nullptr);
  outRow(1, Label1, "Cauce Principal:", edtImgCP, btnCPOut, ".vct", "*.vct / *.bmp");
  btnCPOut->setCursor(Qt::PointingHandCursor);
  outRow(2, lblImgCHp, "Curva hipsométrica:", edtImgCHp, btnCHpOut, ".bmp", nullptr);
  left->addWidget(grbRsl);

  auto* buttons = new QHBoxLayout();
  btnYes = new QPushButton(QString::fromUtf8("Aceptar"), this);
  btnEnd = new QPushButton(QString::fromUtf8("Cerrar"), this);
  btnHlp = new QPushButton(QString::fromUtf8("Ayuda"), this);  // no action
  for (QPushButton* b : {btnYes, btnEnd, btnHlp}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  left->addLayout(buttons);
  left->addStretch();

  grbCHp = new QGroupBox(this);
  auto* panel = new QVBoxLayout(grbCHp);
  DBGRfr = new ui::PagedTableView(grbCHp);
  DBGRfr->setFixedSize(473, 150);
  panel->addWidget(DBGRfr);
  auto* chooser = new QHBoxLayout();
  lblImgCnc = new QLabel(QString::fromUtf8("Cuenca(s):"), grbCHp);
  cbxImgCHp = new QComboBox(grbCHp);
  cbxImgCHp->setMinimumWidth(100);
  chooser->addWidget(lblImgCnc);
  chooser->addWidget(cbxImgCHp);
  chooser->addStretch();
  panel->addLayout(chooser);
  imgCHp = new QLabel(grbCHp);
  imgCP = new QLabel(grbCHp);
  for (QLabel* p : {imgCHp, imgCP}) {
    p->setFixedSize(473, 177);
    panel->addWidget(p);
  }
  main->addWidget(grbCHp);
  // The results panel stays hidden until a run fills it.
  grbCHp->setVisible(false);
  grbBGd->setFixedWidth(489);
  grbRsl->setFixedWidth(489);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  adjustSize();
  ui::placeOnScreen(this, {0, 78});

  edtAlt->installEventFilter(this);
  edtRgn->installEventFilter(this);
  auto bind = [this](QPushButton* b, void (TfrmWshPrm::*slot)()) {
    connect(b, &QPushButton::clicked, this, [this, slot] { ui::guard(this, [&] { (this->*slot)(); }); });
  };
  bind(btnAlt, &TfrmWshPrm::btnAltClick);
  bind(btnRgnRst, &TfrmWshPrm::btnRgnRstClick);
  bind(btnRgnRgf, &TfrmWshPrm::btnRgnRgfClick);
  bind(btnVlxOut, &TfrmWshPrm::btnVlxOutClick);
  bind(btnCPOut, &TfrmWshPrm::btnCPOutClick);
  bind(btnCHpOut, &TfrmWshPrm::btnCHpOutClick);
  bind(btnObtWsh, &TfrmWshPrm::btnObtWshClick);
  bind(btnYes, &TfrmWshPrm::btnYesClick);
  bind(btnEnd, &TfrmWshPrm::btnEndClick);
  // Index changes reach cbxImgCHpChange only while signals are unblocked; the code that fills or
  // empties the chooser blocks them.
  connect(cbxImgCHp, &QComboBox::currentIndexChanged, this, [this] { ui::guard(this, [&] { cbxImgCHpChange(); }); });
}

bool TfrmWshPrm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (watched == edtAlt) ui::guard(this, [&] { btnAltClick(); });
    else if (watched == edtRgn) ui::guard(this, [&] { btnRgnRstClick(); });
    else if (watched == edtVlxOut || watched == edtImgCP || watched == edtImgCHp)
      ui::guard(this, [&] { static_cast<QLineEdit*>(watched)->setText(q(engine().SuggestFileName())); });
    else return QWidget::eventFilter(watched, event);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmWshPrm::closeEvent(QCloseEvent* event) {
  // The results table is cleared as the form closes, before the caller is brought back.
  DBGRfr->clearTable();
  ui::bringBackCaller(caller_, QPoint(0, 78));
  QWidget::closeEvent(event);
}

void TfrmWshPrm::setRegion(const std::string& kind, const std::string& file, const QString& shown) {
  // PthFNmExt takes non-const strings, so the const `file` is copied first.
  std::string f = file, folder, bare, ext;
  gisattr::PthFNmExt(f, folder, bare, ext);
  regionKind_ = kind;
  regionFolder_ = folder;
  // A group is stored as folder plus bare name with .rgf, a raster as the path given. The edit
  // shows `shown` when the delimitation form hands it back, otherwise the bare name. The chosen
  // kind's button turns bold.
  regionFile_ = kind == ".rgf" ? folder + bare + ".rgf" : f;
  edtRgn->setText(shown.isEmpty() ? q(bare) : shown);
  QFont bold = btnRgnRst->font(), plain = bold;
  bold.setBold(true);
  plain.setBold(false);
  btnRgnRst->setFont(kind == ".rst" ? bold : plain);
  btnRgnRgf->setFont(kind == ".rgf" ? bold : plain);
}

void TfrmWshPrm::btnAltClick() {
  std::string picked = engine().PickFile(1, {}, 1, 0, 0);
  if (picked.empty()) return;
  std::string folder, bare, ext;
  gisattr::PthFNmExt(picked, folder, bare, ext);
  const std::string rdc = folder + bare + ".rdc";
  // All three fields are read before any member changes, so a field that does not parse leaves the
  // previous model in place. With minX 1000, maxX 31000 and 1000 cols, elevationIncrement receives
  // 30.
  const double minX = docNumber(rdc, 9), maxX = docNumber(rdc, 10), cols = docNumber(rdc, 4);
  dem_ = picked;
  demFolder_ = folder;
  edtAlt->setText(q(bare));
  edtPhp->setText(q(std::to_string(elevationIncrement((maxX - minX) / cols))));
  engine().DisplayFile(folder + bare + ".rst", "Quant", 0, 1, 0, 0, 0, -1);
}

void TfrmWshPrm::btnRgnRstClick() {
  std::string picked = engine().PickFile(1, {}, 1, 0, 0);
  if (picked.empty()) return;
  setRegion(".rst", picked, {});
  // Only a raster region is displayed; btnRgnRgfClick sets a group without showing it.
  engine().DisplayFile(regionFile_, "Quant", 0, 1, 0, 0, 0, -1);
}

void TfrmWshPrm::btnRgnRgfClick() {
  std::string picked = engine().PickFile(60, {}, 1, 0, 0);
  if (picked.empty()) return;
  setRegion(".rgf", picked, {});
}

namespace {

// Returns the bare name of the chosen file, dropping its folder, or empty on cancel so the edit
// keeps its text.
std::string outputName(const char* filter, const char* proposal, const char* defaultExt, const char* ext) {
  const std::string w = engine().GetWorkingFolder();
  std::string chosen = ui::saveFile("", filter, w, engine().SuggestFileName() + proposal, defaultExt);
  if (chosen.empty()) return {};
  std::string folder, bare, e = ext;
  gisattr::PthFNmExt(chosen, folder, bare, e);
  return bare;
}

}  // namespace

void TfrmWshPrm::btnVlxOutClick() {
  const std::string n = outputName("Colección vectorial (*.vlx)|*.vlx", ".vlx", "vlx", ".vlx");
  if (!n.empty()) edtVlxOut->setText(q(n));
}

void TfrmWshPrm::btnCPOutClick() {
  const std::string n = outputName("Vector Layer (*.Vct)|*.Vct", ".Vct", "Vct", ".vct");
  if (!n.empty()) edtImgCP->setText(q(n));
}

void TfrmWshPrm::btnCHpOutClick() {
  const std::string n = outputName("Mapa de bits de Windows (*.Bmp)|*.Bmp", ".Bmp", "Bmp", ".Bmp");
  if (!n.empty()) edtImgCHp->setText(q(n));
}

void TfrmWshPrm::btnObtWshClick() {
  // The hand-back may run after this form is gone, so it goes through a QPointer and then does
  // nothing. Code 5 names this form to the delimitation form. restrictToRegion limits the methods
  // to the current region kind, which is empty, leaving all three, before any region pick.
  QPointer<TfrmWshPrm> self(this);
  auto* form = new TfrmWshDlm(this, 5, [self](const std::string& text, const std::string& file, bool group) {
    if (self) self->setRegion(group ? ".rgf" : ".rst", file, q(text));
  });
  form->restrictToRegion(regionKind_);
  ui::showTask(form, this);
}

void TfrmWshPrm::btnYesClick() {
  ui::Command command(this, btnYes);
  WshPrmRequest r;
  r.workingFolder = engine().GetWorkingFolder();
  r.collection = s(edtVlxOut->text().trimmed());
  r.channel = s(edtImgCP->text().trimmed());
  r.curve = s(edtImgCHp->text().trimmed());
  // Blank inputs or output names stop here before the command runs, as does any problem
  // wshPrmProblem reports.
  if (edtAlt->text().isEmpty() || edtRgn->text().isEmpty() || r.collection.empty() || r.channel.empty() ||
      r.curve.empty()) {
    ui::validation("Llenar campos en blanco.");
    return;
  }
  r.dem = dem_;
  r.regionKind = regionKind_;
  r.regionFile = regionFile_;
  r.regionFolder = regionFolder_;
  r.increment = s(edtPhp->text().trimmed());
  if (std::string problem = wshPrmProblem(r); !problem.empty()) {
    ui::validation(problem);
    return;
  }
  // Only the collection's database is checked for an existing file; any answer other than Yes
  // cancels.
  if (base::resolveExisting(r.workingFolder + r.collection + ".mdb") &&
      ui::question("Output file DataBase exists. Overwrite?", "Warning", ui::Buttons::YesNoCancel, ui::Icon::Warning) !=
          ui::Answer::Yes)
    return;
  // The results of the run before go as this one begins: a run that never starts leaves them.
  command.atStart([&] {
    grbCHp->setVisible(false);
    DBGRfr->clearTable();
    lastFolder_ = r.workingFolder;
    lastCurve_ = r.curve;
    lastChannel_ = r.channel;
    madePictures_.clear();
    shownWatershed_ = -1;
    // Signals are blocked so emptying the chooser does not call cbxImgCHpChange.
    cbxImgCHp->blockSignals(true);
    cbxImgCHp->clear();
    cbxImgCHp->blockSignals(false);
  });
  WshPrmResult result;
  std::map<std::string, base::MadeFiles> made;
  std::optional<db::Database> table;
  Pictures first;
  command.run([&] {
    result = RunWshPrm(r);
    // What the results panel shows is read before the run lets the folder go, and the bitmaps
    // the chooser reads later are recorded as the run left them: another window writing the same
    // names afterwards neither shows here nor passes for this run's.
    for (const std::string& id : result.ids) made[id] = base::MadeFiles({curveBitmap(id), profileBitmap(id)});
    table.emplace(db::tableImage(r.workingFolder + r.collection + ".mdb", r.collection));
    if (!result.ids.empty()) first = readPictures(result.ids.front());
  });
  madePictures_ = std::move(made);
  // Items are added with signals blocked, so the first watershed's pictures, already read inside
  // the run, are not read again. With no ids the index and shownWatershed_ are -1.
  cbxImgCHp->blockSignals(true);
  for (const std::string& id : result.ids) cbxImgCHp->addItem(q(id));
  cbxImgCHp->setCurrentIndex(result.ids.empty() ? -1 : 0);
  shownWatershed_ = cbxImgCHp->currentIndex();
  cbxImgCHp->blockSignals(false);
  // Both pictures are cleared first, because showBitmap keeps an old image when the new bitmap is
  // null.
  imgCHp->clear();
  imgCP->clear();
  showPictures(first);
  DBGRfr->showTable(std::move(*table), r.collection);
  grbCHp->setVisible(true);
  // Lets the fixed-size form widen to take in the panel.
  adjustSize();
}

void TfrmWshPrm::btnEndClick() { close(); }

std::string TfrmWshPrm::curveBitmap(const std::string& id) const {
  // Folder "out/", curve name "curva" and id "3" give "out/curva_3.bmp". The names come from the
  // last run, not from the edits' current text.
  return lastFolder_ + lastCurve_ + "_" + id + ".bmp";
}
std::string TfrmWshPrm::profileBitmap(const std::string& id) const {
  return lastFolder_ + lastChannel_ + "_" + id + ".bmp";
}

TfrmWshPrm::Pictures TfrmWshPrm::readPictures(const std::string& id) const {
  // Only ids recorded by the last run are checked, and require refuses changed files with this
  // message; an id outside the map is read unchecked.
  if (auto made = madePictures_.find(id); made != madePictures_.end())
    made->second.require("Ejecute de nuevo \"Aceptar\".");
  return {readBitmap(curveBitmap(id)), readBitmap(profileBitmap(id))};
}

void TfrmWshPrm::showPictures(const Pictures& pictures) {
  showBitmap(imgCHp, pictures.curve);
  showBitmap(imgCP, pictures.profile);
}

void TfrmWshPrm::cbxImgCHpChange() {
  const int chosen = cbxImgCHp->currentIndex();
  // A cleared chooser reports -1, which needs no pictures.
  if (chosen < 0) return;
  const std::string t = s(cbxImgCHp->currentText().trimmed());
  // The bitmaps of the last run, read while the folder is held: a bitmap that another program
  // replaced since is refused rather than shown as this run's.
  Pictures p;
  // No button is held; the command only holds the folder for the read.
  ui::Command command(this, nullptr);
  try {
    command.run([&] { p = readPictures(t); });
  } catch (...) {
    // No picture stays beside a watershed it does not belong to. A read that never began (the
    // wait for the folder given up, or the folder refused) puts the chooser back on the watershed
    // the pictures show; one refused or failed clears them.
    if (command.putBack()) {
      cbxImgCHp->blockSignals(true);
      cbxImgCHp->setCurrentIndex(shownWatershed_);
      cbxImgCHp->blockSignals(false);
    } else {
      imgCHp->clear();
      imgCP->clear();
      shownWatershed_ = chosen;
    }
    throw;
  }
  // Only a read that completes updates the pictures and shownWatershed_.
  showPictures(p);
  shownWatershed_ = chosen;
}

}  // namespace hydrocycle
