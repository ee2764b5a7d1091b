#pragma once
// The hydrometric stations form "Estaciones Hidrométricas": observed monthly flow depths of a
// station collection charted beside simulated ones, the chart kept as a bitmap in the working
// folder and shown below the inputs with the correlation of the two series.
#include <QPointer>
#include <QWidget>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace hydrocycle {

class FieldDropList;
struct FlowChartRequest;

class TfrmEHd : public QWidget {
  Q_OBJECT
 public:
  // `caller` is shown again when the form closes.
  explicit TfrmEHd(QWidget* caller = nullptr);

  // Height with only the inputs, and with the chart and the coefficient.
  static constexpr int inputHeight = 295;
  static constexpr int chartHeight = 615;

  QGroupBox* grbBGd;
  QLabel* lblVlx;
  QLineEdit* edtVlx;
  QPushButton* btnVlxIn;
  QListWidget* lsbItm;
  FieldDropList* lsbSlc;
  QCheckBox* chbRnfSml;
  QLineEdit* edtRnfSml;
  QPushButton* btnRnfSml;
  QLabel* lblSmlItm;
  QLabel* lblSmlArw;
  QLabel* lblSmlSlc;
  QListWidget* lsbSmlItm;
  FieldDropList* lsbSmlSlc;
  QPushButton* btnOk;
  QPushButton* btnCls;
  QPushButton* Button3;
  QLabel* imgRnf;
  QLabel* lblNmeNash;
  QLabel* lblNash;

  // The collections as picked (full names).
  const std::string& observed() const { return observed_; }
  const std::string& simulated() const { return simulated_; }

 public slots:
  void btnVlxInClick();
  void btnRnfSmlClick();
  void chbRnfSmlClick();
  void btnOkClick();
  void btnClsClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Picks a collection, fills `fields` with its table's fields, empties `chosen` and shows the
  // vector with `symbol`. Returns the picked file ("" when cancelled or refused).
  std::string pickCollection(QLineEdit* edit, QListWidget* fields, QListWidget* chosen, const char* symbol);
  bool readRequest(FlowChartRequest& request);

  QPointer<QWidget> caller_;
  std::string observed_, simulated_;
};

}  // namespace hydrocycle
