#pragma once
// The main form of waterpop: a picture of a valley with its towns and water, whose captions open
// the task forms. Opening one hides the main form; closing the task form shows it again.
#include <QPixmap>
#include <QWidget>

class QLabel;
class QPushButton;

namespace ui {
class ClickLabel;
}

namespace waterpop {

class TfrmWtrPplDmg;
class TfrmWtrPplEvl;
class TfrmWtrPplUse;

// The picture of the main form (512 x 303): sky, hills, a river and a reservoir, towns.
QPixmap drawValleyPicture();

class TfrmWtrPpl : public QWidget {
  Q_OBJECT
 public:
  TfrmWtrPpl();

  QLabel* imgBckGrn;
  ui::ClickLabel* lblWUC1;
  ui::ClickLabel* lblWUC2;
  ui::ClickLabel* lblDmgChr1;
  ui::ClickLabel* lblDmgChr2;
  ui::ClickLabel* lblEvl;
  QPushButton* BitBtn1;

 public slots:
  // Each opens a new instance of its form and returns it.
  TfrmWtrPplUse* lblWUC1Click();
  TfrmWtrPplDmg* lblDmgChr1Click();
  TfrmWtrPplEvl* lblEvlClick();

 protected:
  // Closing the main form ends the program, map windows included.
  void closeEvent(QCloseEvent* event) override;

 private:
  ui::ClickLabel* caption(const char* text, int left, int top);
};

}  // namespace waterpop
