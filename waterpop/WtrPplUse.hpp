#pragma once
// The water-use characteristics form: a collection of municipalities, the indicators to compute,
// the criteria of the data, a table and field for each variable, and the output collection.
#include <QPointer>
#include <QWidget>

#include "waterpop/output.hpp"
#include "waterpop/water_use.hpp"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;

namespace waterpop {

class CollectionInput;
class CriteriaRows;
class VariableRows;

class TfrmWtrPplUse : public QWidget {
  Q_OBJECT
 public:
  // `caller` (the main form) is shown again when the form closes.
  explicit TfrmWtrPplUse(QWidget* caller = nullptr);
  ~TfrmWtrPplUse() override;

  QGroupBox* grbVlx;
  QLineEdit* edtVLXOpn;
  QPushButton* btnBrwVlx;
  QGroupBox* grbInx;
  QListWidget* CLBInxInc;
  QGroupBox* grbClc;
  QScrollArea* scbClc;
  QGroupBox* grbVrb;
  QScrollArea* scbVrb;
  QGroupBox* grbRsl;
  QLineEdit* edtSveVlx;
  QPushButton* bttSveVlx;
  QPushButton* bttOK;
  QPushButton* bttCls;
  QPushButton* bttHlp;

  CriteriaRows& criteria() { return *criteria_; }
  VariableRows& rows() { return *rows_; }
  const OutputNames& outputNames() const { return names_; }
  // The indicators checked in the list.
  Indicators checked() const;
  // The request the controls give; false (after a message) when they cannot give one.
  bool readRequest(WaterUseRequest& request);

 public slots:
  void CLBInxIncClickCheck();
  void cmbClcMthChange();
  void btnBrwVlxClick();
  void edtVLXOpnKeyDown();
  void bttSveVlxClick();
  void edtSveVlxDblClick();
  void bttOKClick();
  void bttClsClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QPointer<QWidget> caller_;
  CriteriaRows* criteria_;
  CollectionInput* collection_;
  VariableRows* rows_;
  OutputNames names_;
};

}  // namespace waterpop
