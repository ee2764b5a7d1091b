#pragma once
// The start of datastruct: the structure form as the main form, the preparation form it creates
// (visible at once, with the theme's words), then the field separation and row-union forms,
// hidden until the preparation form opens its own. Closing either main window closes the other
// and ends the program: no form stays behind without the other.
#include <QObject>
#include <QPointer>

namespace tabletools {

class TfrmFldSpr;
class TfrmPrp;
class TfrmStr;
class TfrmTblMrg;

class DatastructProgram : public QObject {
  Q_OBJECT
 public:
  DatastructProgram();
  ~DatastructProgram() override;

  QPointer<TfrmStr> structure;
  QPointer<TfrmPrp> preparation;
  QPointer<TfrmFldSpr> split;
  QPointer<TfrmTblMrg> merge;

 signals:
  void finished();  // the program is to end

 private:
  void end();
  bool ending_ = false;
};

}  // namespace tabletools
