/*
 * Drives the runoff form, which reads three picked image lists (precipitation, second input,
 * infiltration), an optional zone raster and an output name. Each picker fills an ImageList and
 * its count label, and every edit change reruns btnYesAll, which enables "Aceptar" only when the
 * inputs agree. btnYesClick checks the output name, then builds a hydrocycle::RnfRequest for
 * "Balance" or checks the P x Ce inputs. It then asks before overwriting an existing .mdb in the
 * working folder and runs the chosen computation through ui::Command. Closing the form brings its
 * caller back.
 */
#include "hydrocycle_refet/CclRnf.hpp"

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

#include <filesystem>

#include "gisattr/gisattr.hpp"
#include "hydrocycle/names.hpp"
#include "hydrocycle/rnf_command.hpp"
#include "hydrocycle/zones.hpp"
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

// The form is a parentless top-level window. The caller is held in a QPointer, which becomes null
// if the caller is destroyed first.
TfrmCclRnf::TfrmCclRnf(QWidget* caller) : QWidget(nullptr), caller_(caller) {
  // Closing destroys the form, so the picked lists and the zone path last only while it is open.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setWindowTitle(QString::fromUtf8("Escurrimiento"));
  build();
  // With the fixed size constraint the window takes the layout's size hint and the user cannot
  // resize it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  adjustSize();
  ui::placeOnScreen(this, {0, 70});
}

void TfrmCclRnf::build() {
  auto* main = new QVBoxLayout(this);
  auto* grbMth = new QGroupBox(QString::fromUtf8("Método"), this);
  auto* m = new QHBoxLayout(grbMth);
  m->addWidget(new QLabel(QString::fromUtf8("Escurrimiento:"), grbMth));
  cmbMthRnf = new QComboBox(grbMth);
  cmbMthRnf->addItems({"P x Ce", "Balance"});
  m->addWidget(cmbMthRnf);
  main->addWidget(grbMth);

  auto* grbInp = new QGroupBox(QString::fromUtf8("Geodatos de entrada"), this);
  auto* in = new QGridLayout(grbInp);
  // Each edit is read-only, so a list changes only through its picker or a double-click on the
  // edit. The count label starts at "0 imagen", and btnYesAll compares these label texts.
  auto row = [&](int r, QLabel* label, QLineEdit*& edit, QPushButton*& btn, QLabel*& count) {
    edit = new QLineEdit(grbInp);
    edit->setReadOnly(true);
    btn = smallButton("...", grbInp, "*.rst,*.rgf,*.tsf");
    count = new QLabel(QString::fromUtf8("0 imagen"), grbInp);
    count->setMinimumWidth(80);
    in->addWidget(label, r, 0);
    in->addWidget(edit, r, 1);
    in->addWidget(btn, r, 2);
    in->addWidget(count, r, 3);
  };
  row(0, new QLabel(QString::fromUtf8("Precipitación :"), grbInp), edtPrc, btnPrc, lblLstPrc);
  lblEvp = new QLabel(QString::fromUtf8("Coeficiente de escurrimiento :"), grbInp);
  row(1, lblEvp, edtEvp, btnEvp, lblLstEvp);
  lblInf = new QLabel(QString::fromUtf8("Infiltración :"), grbInp);
  row(2, lblInf, edtInf, btnInf, lblLstInf);
  // The combo starts on "P x Ce", which needs no infiltration. cmbMthRnfChange enables this row
  // for "Balance".
  for (QWidget* w : {static_cast<QWidget*>(lblInf), static_cast<QWidget*>(edtInf), static_cast<QWidget*>(btnInf)})
    w->setEnabled(false);
  chbRgn = new QCheckBox(QString::fromUtf8("Zona(s) a extraer :"), grbInp);
  btnObtWsh = new QPushButton(QString::fromUtf8("Cuenca(s)"), grbInp);
  btnObtWsh->setToolTip(QString::fromUtf8("Acceso al proceso de delimitación de cuenca"));
  btnObtWsh->setAutoDefault(false);
  edtRgn = new QLineEdit(grbInp);
  btnRgn = smallButton("...", grbInp, "Archivo raster");
  auto* rg = new QHBoxLayout();
  rg->addWidget(chbRgn);
  rg->addWidget(btnObtWsh);
  rg->addWidget(edtRgn);
  rg->addWidget(btnRgn);
  in->addLayout(rg, 3, 0, 1, 4);
  ui::keepSpaceWhenHidden({btnObtWsh, edtRgn, btnRgn});
  // The zone controls stay hidden until chbRgn is checked, and chbRgnClick toggles them.
  for (QWidget* w : {static_cast<QWidget*>(btnObtWsh), static_cast<QWidget*>(edtRgn), static_cast<QWidget*>(btnRgn)})
    w->setVisible(false);
  main->addWidget(grbInp);

  auto* grbOut = new QGroupBox(QString::fromUtf8("Resultados"), this);
  auto* o = new QHBoxLayout(grbOut);
  o->addWidget(new QLabel(QString::fromUtf8("Colección y prefijo del grupo"), grbOut));
  edtOut = new QLineEdit(grbOut);
  btnOut = smallButton("...", grbOut, ".vlx/.vct/.mdb/.rgf");
  o->addWidget(edtOut);
  o->addWidget(btnOut);
  main->addWidget(grbOut);

  auto* buttons = new QHBoxLayout();
  btnYes = new QPushButton(QString::fromUtf8("Aceptar"), this);
  btnEnd = new QPushButton(QString::fromUtf8("Cerrar"), this);
  btnHlp = new QPushButton(QString::fromUtf8("Ayuda"), this);
  for (QPushButton* b : {btnYes, btnEnd, btnHlp}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  main->addLayout(buttons);

  // Every slot connection goes through ui::guard with this form, so each handler runs inside the
  // same wrapper.
  auto guarded = [this](void (TfrmCclRnf::*slot)()) {
    return [this, slot] { ui::guard(this, [&] { (this->*slot)(); }); };
  };
  connect(btnPrc, &QPushButton::clicked, this, guarded(&TfrmCclRnf::btnPrcClick));
  connect(btnEvp, &QPushButton::clicked, this, guarded(&TfrmCclRnf::btnEvpClick));
  connect(btnInf, &QPushButton::clicked, this, guarded(&TfrmCclRnf::btnInfClick));
  connect(btnRgn, &QPushButton::clicked, this, guarded(&TfrmCclRnf::btnRgnClick));
  connect(chbRgn, &QCheckBox::clicked, this, guarded(&TfrmCclRnf::chbRgnClick));
  connect(cmbMthRnf, &QComboBox::currentIndexChanged, this, guarded(&TfrmCclRnf::cmbMthRnfChange));
  connect(btnOut, &QPushButton::clicked, this, guarded(&TfrmCclRnf::btnOutClick));
  connect(btnYes, &QPushButton::clicked, this, guarded(&TfrmCclRnf::btnYesClick));
  connect(btnEnd, &QPushButton::clicked, this, &QWidget::close);
  // The inputs are checked on every change, so "Aceptar" is enabled only when there is work.
  for (QLineEdit* e : {edtPrc, edtEvp, edtInf, edtRgn, edtOut}) {
    // Any edit change rechecks the inputs. The event filter lets a double-click on an edit open
    // its picker (see eventFilter).
    connect(e, &QLineEdit::textChanged, this, [this] { btnYesAll(); });
    e->installEventFilter(this);
  }
  // All edits start empty, so "Aceptar" starts disabled.
  btnYesAll();
}

void TfrmCclRnf::pickList(QLineEdit* edit, QPushButton* btn, QLabel* label, ImageList& list) {
  std::string chosen = engine().PickFile(0, "*.rst,*.rgf,*.tsf");
  std::string folder, bare, ext;
  // A cancelled or unparsable choice empties the list, resets the label to "0 imagen" and clears
  // the edit, so cancelling discards an earlier pick.
  if (chosen.empty() || !gisattr::PthFNmExt(chosen, folder, bare, ext)) {
    list = ImageList{};
    label->setText(QString::fromUtf8("0 imagen"));
    edit->clear();
    return;
  }
  // The list is read from the chosen file. Its label text is what btnYesAll matches between
  // inputs, and the button shows the lowercased extension.
  list = readImageList(chosen);
  btn->setText(q(ext).toLower());
  label->setText(QString::fromUtf8(list.label.c_str()));
  edit->setText(q(bare));
}

void TfrmCclRnf::btnPrcClick() { pickList(edtPrc, btnPrc, lblLstPrc, prc_); }
void TfrmCclRnf::btnEvpClick() { pickList(edtEvp, btnEvp, lblLstEvp, evp_); }
void TfrmCclRnf::btnInfClick() { pickList(edtInf, btnInf, lblLstInf, inf_); }

void TfrmCclRnf::btnRgnClick() {
  // Unlike the list pickers, cancelling here keeps the previously picked zone.
  std::string chosen = engine().PickFile(1);
  if (chosen.empty()) return;
  // zone_ keeps the full path, and the edit shows only the bare name. btnYesClick resolves the two
  // through tabletools::typedFile.
  zone_ = chosen;
  std::string folder, bare, ext;
  gisattr::PthFNmExt(chosen, folder, bare, ext);
  edtRgn->setText(q(bare));
}

void TfrmCclRnf::chbRgnClick() {
  for (QWidget* w : {static_cast<QWidget*>(btnObtWsh), static_cast<QWidget*>(edtRgn), static_cast<QWidget*>(btnRgn)})
    w->setVisible(chbRgn->isChecked());
  btnYesAll();
}

void TfrmCclRnf::cmbMthRnfChange() {
  // The method is chosen by the combo's text, not by its index.
  const bool pce = cmbMthRnf->currentText() == "P x Ce";
  lblEvp->setText(QString::fromUtf8(pce ? "Coeficiente de escurrimiento :" : "Evapotranspiración :"));
  for (QWidget* w : {static_cast<QWidget*>(lblInf), static_cast<QWidget*>(edtInf), static_cast<QWidget*>(btnInf)})
    w->setEnabled(!pce);
  btnYesAll();
}

void TfrmCclRnf::btnOutClick() {
  const std::string chosen = ui::saveFile(s(windowTitle()), "Vector link file (*.vlx)", engine().GetWorkingFolder(),
                                          engine().SuggestFileName() + ".Mdb", "vlx");
  if (chosen.empty()) return;
  // The edit shows only the bare name, and btnYesClick takes the output name from the edit's text.
  outFile_ = chosen;
  std::string name = chosen, folder, bare, ext;
  gisattr::PthFNmExt(name, folder, bare, ext);
  edtOut->setText(q(bare));
}

// Precipitation and the second input must both be named. Their count labels must be equal unless
// either reads "1 imagen": one image with a group of any size passes, but two groups pass only
// with identical labels.
void TfrmCclRnf::btnYesAll() {
  const QString one = QString::fromUtf8("1 imagen");
  bool ok = !edtPrc->text().isEmpty() && !edtEvp->text().isEmpty();
  if (lblLstPrc->text() != one && lblLstEvp->text() != one && lblLstPrc->text() != lblLstEvp->text()) ok = false;
  if (chbRgn->isChecked() && edtRgn->text().isEmpty()) ok = false;
  // For "Balance", infiltration must be named and must be a single image or match the label of
  // precipitation or of the second input.
  if (cmbMthRnf->currentText() != "P x Ce") {
    if (edtInf->text().isEmpty()) ok = false;
    else if (lblLstInf->text() != one && lblLstInf->text() != lblLstPrc->text() &&
             lblLstInf->text() != lblLstEvp->text())
      ok = false;
  }
  // An output of only blanks counts as empty.
  if (edtOut->text().trimmed().isEmpty()) ok = false;
  btnYes->setEnabled(ok);
}

namespace {

// One input of the first build's balance run from an image list: a single raster, or the group's
// rasters as a series.
hydrocycle::SeriesInput seriesInput(const ImageList& list) {
  hydrocycle::SeriesInput in;
  in.folder = list.folder;
  // A ".rst" list is run as its first raster. Any other kind is run as a ".ts" series over the
  // list file, with the list's names as steps. The caller checks that names is not empty before
  // front() is reached.
  if (list.kind == ".rst") {
    in.kind = ".rst";
    in.path = list.paths().front();
  } else {
    in.kind = ".ts";
    in.path = list.file;
    in.steps = list.names;
  }
  return in;
}

}  // namespace

void TfrmCclRnf::btnYesClick() {
  // The command is given this form, the button and btnYesAll, and both computations below run
  // through it.
  ui::Command command(this, btnYes, [this] { btnYesAll(); });
  const std::string out = s(edtOut->text().trimmed());
  // The output name is checked first, for both methods.
  if (const std::string p = hydrocycle::fileNameProblem(out); !p.empty()) {
    ui::validation("Resultado '" + out + "': " + p);
    return;
  }
  const bool balance = cmbMthRnf->currentText() == "Balance";
  hydrocycle::RnfRequest r;
  if (balance) {
    // The zone its edit names: the picked raster while it shows its name, else the name typed.
    const std::string shownZone = s(edtRgn->text().trimmed());
    // The zone is the picked raster while the edit shows its name, or otherwise a typed name with
    // the ".rst" extension. It is empty when the box is unchecked.
    const std::string zone = chbRgn->isChecked() ? tabletools::typedFile(shownZone, zone_, {".rst"}) : std::string();
    // A typed name that matches no raster gets its own message. A blank zone falls through to the
    // generic one below.
    if (chbRgn->isChecked() && zone.empty() && !shownZone.empty()) {
      ui::validation("No se encontró la zona \"" + shownZone +
                     "\": escriba el nombre de un raster que exista o elíjalo con \"...\".");
      return;
    }
    // "Balance" needs all three inputs and a checked, resolved zone.
    if (prc_.names.empty() || evp_.names.empty() || inf_.names.empty() || !chbRgn->isChecked() || zone.empty()) {
      ui::validation("Llenar campos en blanco.");
      return;
    }
    // The first build's balance: the kind of run (one raster or a series) is the precipitation's.
    r.workingFolder = engine().GetWorkingFolder();
    r.precipitation = seriesInput(prc_);
    r.evapotranspiration = seriesInput(evp_);
    r.infiltration = seriesInput(inf_);
    r.zone = zone;
    // Series get step labels: 12 steps get the monthly labels, and any other count n gets "1" to
    // "n" (n = 3 gives "1", "2", "3"). A single-raster run gets no labels.
    if (r.precipitation.series()) {
      const std::size_t n = prc_.names.size();
      if (n == 12) {
        r.labels = hydrocycle::stepLabels(hydrocycle::StepMode::Monthly);
      } else {
        for (std::size_t k = 1; k <= n; ++k) r.labels.push_back(std::to_string(k));
      }
    }
    // Both the database and the result take the output name.
    r.database = out;
    r.result = out;
    // The request is vetoed before the overwrite question is asked.
    if (const std::string p = hydrocycle::rnfProblem(r); !p.empty()) {
      ui::validation(p);
      return;
    }
    // A zone notice is only shown, and the run still goes ahead.
    if (const std::string notice = hydrocycle::firstZoneNotice(r.zone); !notice.empty())
      ui::message(notice);
  } else if (evp_.names.size() != 1) {
    ui::validation("El coeficiente de escurrimiento debe ser una sola imagen.");
    return;
  } else if (const std::string p = pxCeProblem(prc_.paths(), evp_.paths().front()); !p.empty()) {
    ui::validation(p);
    return;
  }
  const std::string w = engine().GetWorkingFolder();
  // For both methods only the working folder plus the output name plus ".mdb" is checked. "No",
  // "Cancel" or closing the question all stop the run.
  if (std::filesystem::exists(w + out + ".mdb") &&
      ui::question("Output file DataBase exists. Overwrite?", "Warning", ui::Buttons::YesNoCancel) !=
          ui::Answer::Yes)
    return;
  if (balance) {
    command.run([&] { hydrocycle::RunRnf(r); });
    return;
  }
  // The rasters are read where they were picked, never by their bare names in the working folder.
  const std::vector<std::string> precipitation = prc_.paths();
  const std::string coefficient = evp_.paths().front();
  command.run([&] { runPxCe(precipitation, coefficient, out); });
}

bool TfrmCclRnf::eventFilter(QObject* watched, QEvent* event) {
  // A double-click on one of the listed edits runs its picker and returns true to consume the
  // event. edtOut and all other events go to the base filter.
  if (event->type() == QEvent::MouseButtonDblClick) {
    auto run = [&](void (TfrmCclRnf::*slot)()) { ui::guard(this, [&] { (this->*slot)(); }); };
    // A double-click on the infiltration edit opens the second input's picker, as it always did.
    if (watched == edtPrc) run(&TfrmCclRnf::btnPrcClick);
    else if (watched == edtEvp || watched == edtInf) run(&TfrmCclRnf::btnEvpClick);
    else if (watched == edtRgn) run(&TfrmCclRnf::btnRgnClick);
    else return QWidget::eventFilter(watched, event);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmCclRnf::closeEvent(QCloseEvent* event) {
  // The caller is brought back at 70 pixels from the top before the base close handling.
  ui::bringBackCaller(caller_, QPoint(0, 70));
  QWidget::closeEvent(event);
}

}  // namespace refet
