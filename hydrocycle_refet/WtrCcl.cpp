/*
 * Runs the hydrological-cycle hub, a fixed-size window with a drawn cycle picture and controls
 * placed over it at absolute coordinates. Each control opens one task form. Each click handler
 * creates its form, sets how the hub returns when the form goes away, and hands it to present,
 * which shows and activates it; the handler returns the form. Forms parented to the hub restore
 * the hub's place when they are destroyed, while the parentless CEQUEAU and table-conversion forms
 * bring the hub back on their closed signal. Closing the hub quits the application.
 */
#include "hydrocycle_refet/WtrCcl.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "cequeau/WtrCqu.hpp"
#include "hydrocycle/ClSPrp.hpp"
#include "hydrocycle/HdrCcl.hpp"
#include "hydrocycle/HdrCcl_EHd.hpp"
#include "hydrocycle/HdrCcl_Inf.hpp"
#include "hydrocycle/HdrCcl_Prc.hpp"
#include "hydrocycle/HdrCcl_WshDlm.hpp"
#include "hydrocycle/HdrCcl_WshPrm.hpp"
#include "hydrocycle_refet/CclClmRst.hpp"
#include "hydrocycle_refet/CclEvp.hpp"
#include "hydrocycle_refet/CclRnf.hpp"
#include "platform/ui/click_label.hpp"
#include "platform/ui/screen.hpp"
#include "tabletools/CnvTblVlx.hpp"

namespace refet {

TfrmWtrCcl::TfrmWtrCcl() : QWidget(nullptr) {
  setWindowTitle(QString::fromUtf8("Ciclo hidrológico (30 jun 2010)"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  // The size fits the 473x360 picture plus the group box that spans from y = 360 to 415.
  setFixedSize(474, 417);
  ui::placeOnScreen(this, {0, 70});

  imgCclHdr = new QLabel(this);
  imgCclHdr->setPixmap(hydrocycle::drawCyclePicture());
  imgCclHdr->setGeometry(0, 0, 473, 360);
  // The picture takes no clicks; the controls over it do.
  imgCclHdr->setAttribute(Qt::WA_TransparentForMouseEvents);

  // The captions of the picture take no action; the buttons beside them do.
  lblPrc = hydrocycle::cycleCaption(this, "Precipitación", 166, 34, 8);
  // Coordinates are hub pixels matched to the picture, so moving a caption or the picture means
  // moving these too.
  btnPrcPnt = goButton(144, 33);
  btnPrcRst = goButton(255, 33);
  // Below its two buttons, which stand where the caption would otherwise be read.
  lblClm = hydrocycle::cycleCaption(this, "Datos climatológicos", 196, 98, 8);
  btnClmPnt = goButton(219, 78);
  btnClmRst = goButton(280, 78);
  lblEvp = hydrocycle::cycleCaption(this, "Evapo\ntranspiración", 338, 112, 8);
  btnEvp = goButton(432, 124);
  lblInf = hydrocycle::cycleCaption(this, "Infiltración", 177, 323, 8);
  lblInf->setToolTip(QString::fromUtf8("En Proceso"));
  lblRnf = hydrocycle::cycleCaption(this, "Escurrimiento", 169, 253, 8);
  lblRnf->setToolTip(QString::fromUtf8("En proceso"));
  imgWshDlm = hydrocycle::cyclePicture(this, hydrocycle::drawWatershedIcon(), "Delimitación de cuenca", 91, 152);
  imgWshPrm = hydrocycle::cyclePicture(this, hydrocycle::drawParametersIcon(), "Parámetros de cuenca", 188, 202);
  imgEHd = hydrocycle::cyclePicture(this, hydrocycle::drawStationIcon(), "Estaciones Hidrométricas", 387, 269);
  // "MH" opens the CEQUEAU form as a model.
  btnHdrMdl = new QPushButton("MH", this);
  btnHdrMdl->setToolTip(QString::fromUtf8("Modelos Hidrológicos"));
  btnHdrMdl->setGeometry(24, 196, 31, 21);

  grbGpr = new QGroupBox(QString::fromUtf8("Preprocesamientos"), this);
  grbGpr->setGeometry(2, 360, 420, 55);
  cmbGpr = new QComboBox(grbGpr);
  cmbGpr->addItems({QString::fromUtf8("Preparar datos de estaciones climatológicas"),
                    QString::fromUtf8("Ajuste de altitud y estaciones en red"),
                    QString::fromUtf8("Conversión de una tabla en un vector de puntos")});
  // btnGprClick dispatches on this index, so the order of the items must match its tests.
  cmbGpr->setCurrentIndex(0);
  cmbGpr->setStyleSheet("QComboBox { background: #fffbe6; }");
  QFont small = cmbGpr->font();
  small.setPointSizeF(8);
  cmbGpr->setFont(small);
  cmbGpr->setGeometry(8, 20, 360, 24);
  btnGpr = new QToolButton(grbGpr);
  btnGpr->setIcon(QIcon(hydrocycle::drawGoGlyph()));
  btnGpr->setGeometry(372, 20, 25, 25);
  btnHlp = new QPushButton("?", this);
  btnHlp->setGeometry(429, 373, 25, 25);  // no action

  connect(btnPrcPnt, &QToolButton::clicked, this, &TfrmWtrCcl::btnPrcPntClick);
  connect(btnPrcRst, &QToolButton::clicked, this, &TfrmWtrCcl::btnPrcRstClick);
  connect(btnClmPnt, &QToolButton::clicked, this, &TfrmWtrCcl::btnClmPntClick);
  connect(btnClmRst, &QToolButton::clicked, this, &TfrmWtrCcl::btnClmRstClick);
  connect(btnEvp, &QToolButton::clicked, this, &TfrmWtrCcl::btnEvpClick);
  connect(lblInf, &ClickLabel::clicked, this, &TfrmWtrCcl::lblInfClick);
  connect(lblRnf, &ClickLabel::clicked, this, &TfrmWtrCcl::lblRnfClick);
  connect(imgWshDlm, &ClickLabel::clicked, this, &TfrmWtrCcl::imgWshDlmClick);
  connect(imgWshPrm, &ClickLabel::clicked, this, &TfrmWtrCcl::imgWshPrmClick);
  connect(imgEHd, &ClickLabel::clicked, this, &TfrmWtrCcl::imgEHdClick);
  connect(btnHdrMdl, &QPushButton::clicked, this, &TfrmWtrCcl::btnHdrMdlClick);
  connect(btnGpr, &QToolButton::clicked, this, &TfrmWtrCcl::btnGprClick);

}

QToolButton* TfrmWtrCcl::goButton(int left, int top) {
  // An 18x18 tool button with the go glyph, placed as a child of the hub at the given position.
  auto* b = new QToolButton(this);
  b->setIcon(QIcon(hydrocycle::drawGoGlyph()));
  b->setGeometry(left, top, 18, 18);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

void TfrmWtrCcl::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // Quitting ends the event loop, so closing the hub ends the program even while task forms are
  // open.
  QApplication::quit();
}

// With quit-on-last-window-closed off, closing other windows never ends the program, and only the
// hub's closeEvent quits.
void TfrmWtrCcl::keepRunningUntilClosed() { QApplication::setQuitOnLastWindowClosed(false); }

QWidget* TfrmWtrCcl::present(QWidget* form) {
  // ui::showTask receives both the form and the hub. The form is then activated so it takes focus.
  ui::showTask(form, this);
  form->activateWindow();
  return form;
}

// The climate-variable form brings its caller back where the first build's hub stands; this hub
// stands 70 pixels from the top.
static void backAt70(TfrmWtrCcl* hub, QWidget* form) {
  // The hub is placed back at (0, 70) only when the form is destroyed, not merely hidden.
  QObject::connect(form, &QObject::destroyed, hub, [hub] { ui::placeOnScreen(hub, {0, 70}); });
}

QWidget* TfrmWtrCcl::btnPrcPntClick() {
  auto* form = new hydrocycle::TfrmPrc(this);
  backAt70(this, form);
  form->setWindowTitle(QString::fromUtf8("Precipitación"));
  form->setSelectionCaption(QString::fromUtf8("Campos de precipitación :"));
  return present(form);
}

QWidget* TfrmWtrCcl::btnClmPntClick() {
  auto* form = new hydrocycle::TfrmPrc(this);
  backAt70(this, form);
  // The climate variant is set before the title and caption are applied.
  form->setClimateVariant();
  form->setWindowTitle(QString::fromUtf8("Datos climatológicos"));
  form->setSelectionCaption(QString::fromUtf8("Campos de la variable :"));
  return present(form);
}

QWidget* TfrmWtrCcl::btnPrcRstClick() {
  // This is the same form as btnClmRstClick, with a precipitation title instead of the form's own.
  auto* form = new TfrmCclClmRst(this);
  form->setWindowTitle(QString::fromUtf8("Ajuste de serie temporal de precipitación"));
  return present(form);
}

// These forms bring their caller back themselves when they close, so no backAt70 hook is added.
QWidget* TfrmWtrCcl::btnClmRstClick() { return present(new TfrmCclClmRst(this)); }
QWidget* TfrmWtrCcl::btnEvpClick() { return present(new TfrmCclEvp(this)); }
QWidget* TfrmWtrCcl::lblRnfClick() { return present(new TfrmCclRnf(this)); }

QWidget* TfrmWtrCcl::lblInfClick() {
  // The infiltration form of the first build, unchanged.
  auto* form = new hydrocycle::TfrmInf(this);
  backAt70(this, form);
  return present(form);
}
QWidget* TfrmWtrCcl::imgWshDlmClick() {
  // The designed caption, without trailing blanks: the hub is the caller.
  auto* form = new hydrocycle::TfrmWshDlm(this);
  backAt70(this, form);
  return present(form);
}

QWidget* TfrmWtrCcl::imgWshPrmClick() {
  auto* form = new hydrocycle::TfrmWshPrm(this);
  backAt70(this, form);
  return present(form);
}

QWidget* TfrmWtrCcl::imgEHdClick() {
  // The hydrometric stations form of the first build, unchanged.
  auto* form = new hydrocycle::TfrmEHd(this);
  backAt70(this, form);
  return present(form);
}

// The CEQUEAU form as "Modelink" or as the altitude and stations adjustment; closing it brings
// this hub back.
static QWidget* cequeauForm(TfrmWtrCcl* hub, bool altitude) {
  // The form has no parent, so the hub does not own it. Its closed signal is what brings the hub
  // back.
  auto* form = new cequeau::TfrmWtrCqu(nullptr, cequeau::LinkBuild::Hydrocycle);
  if (altitude)
    form->adjustAsAltitude();
  else
    form->adjustAsModel();
  QObject::connect(form, &cequeau::TfrmWtrCqu::closed, hub, [hub] { ui::bringBackCaller(hub, QPoint(0, 70)); });
  return form;
}

QWidget* TfrmWtrCcl::btnHdrMdlClick() { return present(cequeauForm(this, false)); }

QWidget* TfrmWtrCcl::btnGprClick() {
  // The index is tested against 1, then 0, then 2.
  const int i = cmbGpr->currentIndex();
  // Index 1 opens the CEQUEAU form in its altitude adjustment mode.
  if (i == 1) return present(cequeauForm(this, true));
  if (i == 0) {
    // The climate-station preparation with the caption of a main form's call (one blank).
    auto* form = new hydrocycle::TfrmClSPrp(this, hydrocycle::ClSPrpBuild::Hydrocycle);
    // The title is the form's caption followed by one blank.
    form->setWindowTitle(QString::fromUtf8(hydrocycle::TfrmClSPrp::caption) + " ");
    backAt70(this, form);
    return present(form);
  }
  // Any other index, including -1 for an empty selection, opens nothing and returns nullptr.
  if (i != 2) return nullptr;
  auto* form = new tabletools::TfrmCnvTblVlx(nullptr, tabletools::Build::Hydrocycle);
  // This form is also parentless, so the hub comes back on its closed signal rather than on its
  // destruction.
  connect(form, &tabletools::TfrmCnvTblVlx::closed, this, [this] { ui::bringBackCaller(this, QPoint(0, 70)); });
  return present(form);
}

}  // namespace refet
