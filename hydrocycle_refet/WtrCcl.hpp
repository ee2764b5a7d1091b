#pragma once
// The main form of the second build of hydrocycle: the picture of the water cycle with the
// buttons, captions and small pictures that open the task forms. Each opener makes a new
// instance, hides the hub and shows the form; the form shows the hub again when it closes.
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace ui {
class ClickLabel;
}

namespace refet {

using ui::ClickLabel;

class TfrmWtrCcl : public QWidget {
  Q_OBJECT
 public:
  TfrmWtrCcl();

  // The program ends when this form closes, and only then (called once by the program).
  static void keepRunningUntilClosed();

  QLabel* imgCclHdr;
  ClickLabel* lblPrc;
  QToolButton* btnPrcPnt;
  QToolButton* btnPrcRst;
  ClickLabel* lblClm;
  QToolButton* btnClmPnt;
  QToolButton* btnClmRst;
  ClickLabel* lblEvp;
  QToolButton* btnEvp;
  ClickLabel* lblInf;
  ClickLabel* lblRnf;
  ClickLabel* imgWshDlm;
  ClickLabel* imgWshPrm;
  ClickLabel* imgEHd;
  QPushButton* btnHdrMdl;
  QGroupBox* grbGpr;
  QComboBox* cmbGpr;
  QToolButton* btnGpr;
  QPushButton* btnHlp;

 public slots:
  // Each returns the form it opened (null when that form is not available in this version).
  QWidget* btnPrcPntClick();
  QWidget* btnPrcRstClick();
  QWidget* btnClmPntClick();
  QWidget* btnClmRstClick();
  QWidget* btnEvpClick();
  QWidget* lblInfClick();
  QWidget* lblRnfClick();
  QWidget* imgWshDlmClick();
  QWidget* imgWshPrmClick();
  QWidget* imgEHdClick();
  QWidget* btnHdrMdlClick();
  QWidget* btnGprClick();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QToolButton* goButton(int left, int top);
  // Hides the hub and shows `form` in front.
  QWidget* present(QWidget* form);
};

}  // namespace refet
