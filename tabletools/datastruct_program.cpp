#include "tabletools/datastruct_program.hpp"

#include "tabletools/FldSpr.hpp"
#include "tabletools/Prp.hpp"
#include "tabletools/Str.hpp"
#include "tabletools/TblMrg.hpp"

namespace tabletools {

DatastructProgram::DatastructProgram() {
  structure = new TfrmStr;
  structure->setAttribute(Qt::WA_DeleteOnClose);
  preparation = new TfrmPrp;
  preparation->setStructureForm(structure);
  preparation->show();
  // The theme's words reach the preparation form from the start.
  structure->cmbThmChange();
  preparation->FormShow();
  split = new TfrmFldSpr(preparation, false, preparation);
  split->hide();
  merge = new TfrmTblMrg(preparation);
  merge->hide();
  connect(structure, &TfrmStr::closed, this, [this] { end(); });
  connect(preparation, &TfrmPrp::closed, this, [this] { end(); });
  structure->show();
}

DatastructProgram::~DatastructProgram() {
  ending_ = true;
  if (preparation) delete preparation;
  if (structure) delete structure;
}

void DatastructProgram::end() {
  if (ending_) return;
  ending_ = true;
  if (preparation) preparation->close();
  if (structure) structure->close();
  emit finished();
}

}  // namespace tabletools
