#pragma once
// The main form of hydrocycle: a picture of the hydrological cycle whose captions and small
// pictures open the task forms. The opener hides itself, creates the task form, adjusts it and
// shows it; the task form shows its caller again when it closes.
#include <QPixmap>
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace tabletools {
class TfrmCnvTblVlx;
}

namespace cequeau {
class TfrmWtrCqu;
}

namespace ui {
class ClickLabel;
}

namespace hydrocycle {

using ui::ClickLabel;
class TfrmPrc;
class TfrmEHd;
class TfrmClSPrp;
class TfrmEvp;
class TfrmInf;
class TfrmRnf;
class TfrmWshDlm;
class TfrmWshPrm;

// The picture of the cycle (473 x 360): sky, sun, cloud, rain, mountain, river, sea; and the small
// pictures of watershed delimitation, watershed parameters and a hydrometric station.
QPixmap drawCyclePicture();
QPixmap drawWatershedIcon();
QPixmap drawParametersIcon();
QPixmap drawStationIcon();
QPixmap drawGoGlyph();

// A caption over the cycle picture: blue bold Verdana at (left, top) on `parent`, taking clicks.
ClickLabel* cycleCaption(QWidget* parent, const char* text, int left, int top, int pointSize = 9);
// A small picture over the cycle picture that takes clicks, with its hint.
ClickLabel* cyclePicture(QWidget* parent, const QPixmap& picture, const char* hint, int left, int top);

class TfrmCclHdr : public QWidget {
  Q_OBJECT
 public:
  TfrmCclHdr();

  // The program ends when this form closes, and only then (called once by the program).
  static void keepRunningUntilClosed();

  QLabel* ImgCclHdr;
  ClickLabel* lblPrc;
  ClickLabel* lblDtsClm;
  ClickLabel* lblDtsClm1;
  ClickLabel* lblEvp;
  ClickLabel* imgWshDlm;
  ClickLabel* imgWshPrm;
  QPushButton* btnHdrMdl;
  ClickLabel* lblRnf;
  ClickLabel* imgEHd;
  ClickLabel* lblInf;
  QGroupBox* grbGpr;
  QComboBox* cmbGpr;
  QToolButton* btnGpr;
  QPushButton* btnHlp;

 public slots:
  // Each returns the form it opened (null when that form is not available).
  TfrmPrc* lblPrcClick();
  TfrmPrc* lblDtsClmClick();
  TfrmEvp* lblEvpClick();
  TfrmInf* lblInfClick();
  TfrmRnf* lblRnfClick();
  TfrmWshDlm* imgWshDlmClick();
  TfrmWshPrm* imgWshPrmClick();
  tabletools::TfrmCnvTblVlx* btnGprClick();
  // The CEQUEAU link form as "Modelink" ("MH") or as the altitude and stations adjustment (the
  // second preprocessing item).
  cequeau::TfrmWtrCqu* btnHdrMdlClick();
  cequeau::TfrmWtrCqu* openAltitudeAdjustment();
  // Item 0 of the preprocessing list: the climate-station preparation, with the main form's
  // caption code (one trailing blank).
  TfrmClSPrp* openStationPrep();
  TfrmEHd* imgEHdClick();

 protected:
  // Hides the main form and shows `form` in front of it; returns it.
  template <class Form>
  Form* present(Form* form) {
    hide();
    form->show();
    form->raise();
    return form;
  }
  // Closing the main form ends the program, map windows included.
  void closeEvent(QCloseEvent* event) override;

 private:
  cequeau::TfrmWtrCqu* openCequeau(bool altitude);
};

}  // namespace hydrocycle
