#pragma once
// TfrmHltPrp, "Preparar datos de salud": healthchain's data preparation, opened by "Preprocesar".
// A flat table of health records becomes one table per class of the table parameter, a row per
// spatial entity and a column per class of the field parameter, with a collection each. It is the
// health build of the external-data preparation form, with the words of the structure form; the
// main form hides while it is open and comes back when it closes.
#include <QPointer>

#include "tabletools/Prp.hpp"

namespace health {

class TfrmHltStr;

class TfrmHltPrp : public tabletools::TfrmPrp {
  Q_OBJECT
 public:
  TfrmHltPrp(TfrmHltStr* structure, QWidget* mainForm);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPointer<TfrmHltStr> structure_;
  QPointer<QWidget> main_;
  bool worded_ = false;
};

}  // namespace health
