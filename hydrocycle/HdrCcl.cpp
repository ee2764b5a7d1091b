#include "hydrocycle/HdrCcl.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "cequeau/WtrCqu.hpp"
#include "hydrocycle/ClSPrp.hpp"
#include "hydrocycle/HdrCcl_EHd.hpp"
#include "hydrocycle/HdrCcl_Evp.hpp"
#include "hydrocycle/HdrCcl_Inf.hpp"
#include "hydrocycle/HdrCcl_Prc.hpp"
#include "hydrocycle/HdrCcl_Rnf.hpp"
#include "hydrocycle/HdrCcl_WshDlm.hpp"
#include "hydrocycle/HdrCcl_WshPrm.hpp"
#include "hydrocycle/widgets.hpp"
#include "platform/ui/screen.hpp"
#include "tabletools/CnvTblVlx.hpp"

namespace hydrocycle {

TfrmCclHdr::TfrmCclHdr() : QWidget(nullptr) {
  setWindowTitle(QString::fromUtf8("Ciclo hidrológico (26 mar 2012)"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setFixedSize(473, 416);
  ui::placeOnScreen(this, {0, 78});

  ImgCclHdr = new QLabel(this);
  ImgCclHdr->setPixmap(drawCyclePicture());
  ImgCclHdr->setGeometry(0, 0, 473, 360);
  // The picture itself takes no clicks; the labels and small pictures over it do.
  ImgCclHdr->setAttribute(Qt::WA_TransparentForMouseEvents);

  lblPrc = cycleCaption(this, "Precipitación", 167, 32);
  lblDtsClm = cycleCaption(this, "Datos", 240, 75);
  lblDtsClm1 = cycleCaption(this, "climatológicos", 214, 95);
  lblEvp = cycleCaption(this, "Evapotranspiración", 325, 126);
  imgWshDlm = cyclePicture(this, drawWatershedIcon(), "Delimitación de cuenca", 88, 145);
  imgWshPrm = cyclePicture(this, drawParametersIcon(), "Parámetros de cuenca", 132, 170);
  btnHdrMdl = new QPushButton("MH", this);
  btnHdrMdl->setToolTip(QString::fromUtf8("Modelos Hidrológicos"));
  btnHdrMdl->setGeometry(24, 196, 33, 25);
  btnHdrMdl->setCursor(Qt::PointingHandCursor);
  lblRnf = cycleCaption(this, "Escurrimiento", 168, 251);
  lblRnf->setToolTip(QString::fromUtf8("En proceso"));
  imgEHd = cyclePicture(this, drawStationIcon(), "Estaciones Hidrométricas", 373, 279);
  lblInf = cycleCaption(this, "Infiltración", 178, 324);
  lblInf->setToolTip(QString::fromUtf8("En Proceso"));

  grbGpr = new QGroupBox(QString::fromUtf8("Preprocesamientos"), this);
  grbGpr->setGeometry(2, 358, 469, 56);
  cmbGpr = new QComboBox(grbGpr);
  cmbGpr->addItems({QString::fromUtf8("Preparar datos de estaciones climatológicas"),
                    QString::fromUtf8("Ajuste de altitud y estaciones en red"),
                    QString::fromUtf8("Conversión de una tabla en un vector de puntos")});
  cmbGpr->setCurrentIndex(0);
  // The longest item must be read whole in the space left of btnGpr: a smaller face than the
  // form's, and the width up to 2 pixels before the button.
  QFont small = cmbGpr->font();
  small.setPointSizeF(8);
  cmbGpr->setFont(small);
  cmbGpr->setGeometry(8, 20, 294, 24);
  btnGpr = new QToolButton(grbGpr);
  btnGpr->setIcon(QIcon(drawGoGlyph()));
  btnGpr->setGeometry(304, 20, 25, 25);
  btnHlp = new QPushButton("?", grbGpr);
  btnHlp->setGeometry(343, 16, 25, 25);  // no action

  connect(lblPrc, &ClickLabel::clicked, this, &TfrmCclHdr::lblPrcClick);
  connect(lblDtsClm, &ClickLabel::clicked, this, &TfrmCclHdr::lblDtsClmClick);
  connect(lblDtsClm1, &ClickLabel::clicked, this, &TfrmCclHdr::lblDtsClmClick);
  connect(btnGpr, &QToolButton::clicked, this, &TfrmCclHdr::btnGprClick);
  connect(btnHdrMdl, &QPushButton::clicked, this, &TfrmCclHdr::btnHdrMdlClick);
  connect(imgEHd, &ClickLabel::clicked, this, &TfrmCclHdr::imgEHdClick);
  connect(lblEvp, &ClickLabel::clicked, this, &TfrmCclHdr::lblEvpClick);
  connect(lblInf, &ClickLabel::clicked, this, &TfrmCclHdr::lblInfClick);
  connect(lblRnf, &ClickLabel::clicked, this, &TfrmCclHdr::lblRnfClick);
  connect(imgWshDlm, &ClickLabel::clicked, this, &TfrmCclHdr::imgWshDlmClick);
  connect(imgWshPrm, &ClickLabel::clicked, this, &TfrmCclHdr::imgWshPrmClick);
}

ClickLabel* cycleCaption(QWidget* parent, const char* text, int left, int top, int pointSize) {
  auto* l = new ClickLabel(QString::fromUtf8(text), parent);
  QFont f("Verdana");
  f.setPointSize(pointSize);
  f.setBold(true);
  l->setFont(f);
  l->setStyleSheet("QLabel { color: blue; background: transparent; }");
  l->setCursor(Qt::PointingHandCursor);
  l->move(left, top);
  l->adjustSize();
  return l;
}

ClickLabel* cyclePicture(QWidget* parent, const QPixmap& picture, const char* hint, int left, int top) {
  auto* l = new ClickLabel(parent);
  l->setPixmap(picture);
  l->setToolTip(QString::fromUtf8(hint));
  l->setCursor(Qt::PointingHandCursor);
  l->setGeometry(left, top, picture.width(), picture.height());
  return l;
}

void TfrmCclHdr::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  QApplication::quit();
}

void TfrmCclHdr::keepRunningUntilClosed() {
  // Only the main form ends the program: closing a map window while a task form is open (the main
  // form hidden) must not, as it would when Qt quits on the last visible window.
  QApplication::setQuitOnLastWindowClosed(false);
}

TfrmPrc* TfrmCclHdr::lblPrcClick() {
  auto* form = new TfrmPrc(this);
  ui::showTask(form, this);
  return form;
}

cequeau::TfrmWtrCqu* TfrmCclHdr::btnHdrMdlClick() { return openCequeau(false); }

cequeau::TfrmWtrCqu* TfrmCclHdr::openAltitudeAdjustment() { return openCequeau(true); }

cequeau::TfrmWtrCqu* TfrmCclHdr::openCequeau(bool altitude) {
  // A top-level window, as the other task forms; it brings the main form back when it closes.
  auto* form = new cequeau::TfrmWtrCqu(nullptr, cequeau::LinkBuild::Hydrocycle);
  if (altitude)
    form->adjustAsAltitude();
  else
    form->adjustAsModel();
  connect(form, &cequeau::TfrmWtrCqu::closed, this, [this] { ui::bringBackCaller(this, QPoint(0, 78)); });
  ui::showTask(form, this);
  return form;
}

tabletools::TfrmCnvTblVlx* TfrmCclHdr::btnGprClick() {
  if (cmbGpr->currentIndex() == 1) {
    openAltitudeAdjustment();
    return nullptr;
  }
  if (cmbGpr->currentIndex() == 0) openStationPrep();
  if (cmbGpr->currentIndex() != 2) return nullptr;
  // Opened by the main form: the designed caption (no trailing blanks); closing it releases it and
  // brings the main form back, as the task forms do.
  // A top-level window as the other task forms: a child of the hidden main form would leave a map
  // window as the program's last visible window, and closing that map would end the program.
  auto* form = new tabletools::TfrmCnvTblVlx(nullptr, tabletools::Build::Hydrocycle);
  // The connection goes with either side, so a form outliving the main form calls nothing.
  connect(form, &tabletools::TfrmCnvTblVlx::closed, this, [this] { ui::bringBackCaller(this, QPoint(0, 78)); });
  ui::showTask(form, this);
  return form;
}

TfrmPrc* TfrmCclHdr::lblDtsClmClick() {
  auto* form = new TfrmPrc(this);
  form->setClimateVariant();
  return present(form);
}

TfrmClSPrp* TfrmCclHdr::openStationPrep() {
  auto* form = new TfrmClSPrp(this, ClSPrpBuild::Hydrocycle);
  form->setWindowTitle(QString::fromUtf8(TfrmClSPrp::caption) + " ");
  return present(form);
}

TfrmEvp* TfrmCclHdr::lblEvpClick() { return present(new TfrmEvp(this)); }

TfrmEHd* TfrmCclHdr::imgEHdClick() { return present(new TfrmEHd(this)); }

TfrmInf* TfrmCclHdr::lblInfClick() { return present(new TfrmInf(this)); }

TfrmRnf* TfrmCclHdr::lblRnfClick() { return present(new TfrmRnf(this)); }

TfrmWshDlm* TfrmCclHdr::imgWshDlmClick() { return present(new TfrmWshDlm(this)); }

TfrmWshPrm* TfrmCclHdr::imgWshPrmClick() { return present(new TfrmWshPrm(this)); }

}  // namespace hydrocycle
