#pragma once
// The watershed delimitation form: an elevation model, outlet features and the method; the result
// is a raster group of one watershed per outlet, or one raster of all watersheds (split into the
// two sides of a main stream on request). Opened from the main form, or from a task form that
// receives the result in its zone edit (the trailing blanks of the caption name that form).
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace hydrocycle {

class TfrmWshDlm : public QWidget {
  Q_OBJECT
 public:
  // What the form hands back to the form that opened it: the text for its zone edit, the result's
  // full file name and whether it is a raster group.
  using HandBack = std::function<void(const std::string& text, const std::string& file, bool group)>;

  // `callerBlanks` is the caller's code (0 the main form, 1 runoff, 2 precipitation,
  // 3 evapotranspiration, 4 infiltration, 5 watershed parameters), written as trailing blanks of
  // the caption. `caller` is shown again when the form closes.
  explicit TfrmWshDlm(QWidget* caller = nullptr, int callerBlanks = 0, HandBack handBack = {});

  QGroupBox* grbTpeDlm;
  QRadioButton* rdbWshAcm;
  QRadioButton* rdbWshInd;
  QRadioButton* rdbWshALR;
  QGroupBox* grbBGd;
  QLabel* lblAlt;
  QLineEdit* edtAlt;
  QPushButton* btnAlt;
  QLabel* lblWshDlm;
  QLineEdit* edtWshDlm;
  QPushButton* btnWshDlm;
  QLabel* lblRvr;
  QLineEdit* edtRvr;
  QPushButton* btnRvr;
  QGroupBox* grbRsl;
  QLabel* lblWshRsl;
  QLineEdit* edtWshRsl;
  QPushButton* btnWshRsl;
  QPushButton* btnOk;
  QPushButton* btnCls;
  QPushButton* btnHlp;

  // The methods a caller whose zone is a raster (".rst": one raster of watersheds) or a raster
  // group (".rgf": the accumulative method only) can take; "" leaves all three.
  void restrictToRegion(const std::string& kind);

  const std::string& dem() const { return dem_; }
  const std::string& outlets() const { return outlets_; }
  const std::string& stream() const { return stream_; }

 public slots:
  void rdbWshAcmClick();
  void rdbWshIndClick();
  void rdbWshALRClick();
  void btnAltClick();
  void btnWshDlmClick();
  void btnRvrClick();
  void btnWshRslClick();
  void btnOkClick();
  void btnClsClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  int callerBlanks() const;
  void addOutletLayer();

  QPointer<QWidget> caller_;
  HandBack handBack_;
  std::string dem_, outlets_, stream_;
};

}  // namespace hydrocycle
