#pragma once
// TfrmPrp, "Preparar datos externos (29 jun 2009)": the working form of datastruct. The user picks
// a statistics table and the spatial entities, describes through the parameter tree which fields
// form the spatial key, the columns, the tables and the further restrictions, and "Aceptar" writes
// one class table with its vector link file per value or class of the tables parameter
// (prepareExternalData). The tree and its editing rules live in TPrmNde; the form only shows them.
// The health build ("Preparar datos de salud", healthchain) is the same form with one missing-data
// pair always in use, separate ".vct" and ".rst" extent pickers and the words of the health
// structure form; its runs are the health preparation.
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/made_files.hpp"
#include "tabletools/FldSpr.hpp"
#include "tabletools/external_data.hpp"
#include "tabletools/parameter_tree.hpp"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace db {
class Database;
class PickedSource;
}

namespace ui {
class PagedTableView;
}

namespace tabletools {

class SpecialPairEditor;
class TableNavigator;
class TfrmCnvTblVlx;
class TfrmStr;
class TfrmTblMrg;

// The step to run again when the spatial collection that the table-to-points form wrote for the
// health build is no longer the one it wrote.
inline constexpr const char* kPointsAgain =
    "Ejecute de nuevo \"Aceptar\" en \"Conversion de una tabla en un vector de puntos\" (el botón \"...\" de "
    "\"Entidades espaciales\").";

class TfrmPrp : public QWidget, public FieldSplitHost {
  Q_OBJECT
 public:
  explicit TfrmPrp(QWidget* parent = nullptr, Preparation build = Preparation::Datastruct);
  Preparation build() const { return build_; }
  ~TfrmPrp() override;

  // The structure form whose words and collection list this form shows ("Estructura").
  void setStructureForm(TfrmStr* form);
  // The health build's words: the spatial, field, table and collection words, and the names of
  // the further parameters.
  void setWords(const QString& spatial, const QString& fields, const QString& tables, const QString& group,
                const std::vector<std::string>& otherNames);

  // Handlers, public so that tests drive the form as a user does.
  void FormShow();
  void btnInpMdbClick();
  bool openInput(const std::string& file);  // the pick's second half; false when refused
  void cmbInpTblChange();
  void btnTblMrgClick();
  void btnFldSprClick();
  void btnSptTblClick();
  void btnSptVctClick();
  void btnSptVlxClick();
  // The spatial picks' second half. `made`: the collection's files as the table-to-points form's
  // run wrote them, when the collection is that form's product (a pick is the user's: nothing).
  bool openSpatial(const std::string& file, bool collection, const base::MadeFiles& made = {});
  void speSptLnkChange(int k);
  void cmbSptLnkChange();
  void btnOutMdbClick();
  void edtOutDblClick();
  void edtOutChange();
  void btnOutRfSClick();
  void chbExtClick();
  void cmbExtChange();
  void btnExtClick();     // the ".vct" extent of the health build
  void btnExtRstClick();  // the health build's ".rst" extent
  bool openExtent(const std::string& file);
  void rdbPrmClick(int index);
  void rdbVlsClick();
  void rdbAgrClick();
  void spePrmChange(int v);
  void cmbPrmChange();
  void speFldChange(int k);
  void cmbFldChange();
  void speGrpChange(int c);
  void edtGrpEnter();  // Enter in the class name, or leaving it
  void lsbItmDblClick();
  void lsbSlcDelete();
  void chbRngClick();
  void chbFldAgrClick();
  void chbFlgClick();
  void chbRfrClick();
  void btnRfrMdbClick();
  void cmbRfrTblChange();
  void chbInpTblClick();
  void chbSptTblClick();
  void bbtStrClick();
  void btnCnfWrtClick();
  void btnCnfRtrClick();
  void btnHlpClick();
  void btnYesAll();
  bool btnYesClick();
  void btnEndClick();

  // What the command gets from the controls (throws with a message when a pair or a link field
  // is incomplete).
  ExternalDataRequest request() const;
  const TPrmNde* tree() const { return tree_.get(); }
  const std::vector<std::string>& linkFields() const { return linkFields_; }
  const std::vector<SpecialPair>& pairs() const;
  QPointer<TfrmCnvTblVlx> pointsForm() const { return points_; }
  // The open field-separation dialog, and the health build's hidden one that follows the input.
  QPointer<TfrmFldSpr> splitForm() const { return split_; }
  QPointer<TfrmFldSpr> hiddenSplitForm() const { return hiddenSplit_; }

  QLineEdit *edtInpMdb, *edtSpt, *edtGrp, *edtRfrMdb, *edtExt, *edtOut, *edtOutRfS;
  QPushButton *btnInpMdb, *btnTblMrg, *btnSptTbl, *btnSptVct, *btnSptVlx, *bbtStr, *btnFldSpr, *btnRfrMdb, *btnExt,
      *btnExtRst = nullptr,
      *btnOutMdb, *btnOutRfS, *btnYes, *btnEnd, *btnCnfWrt, *btnCnfRtr, *btnHlp;
  QComboBox *cmbInpTbl, *cmbSptLnk, *cmbPrm, *cmbFld, *cmbGrpOpr, *cmbOpr, *cmbFldAgr, *cmbFlgInp, *cmbFlgOut, *cmbRfrTbl,
      *cmbRfrFld, *cmbExt, *cmbExtOpr;
  QCheckBox *chbInpTbl, *chbSptTbl, *chbRng, *chbFldAgr, *chbFlg, *chbRfr, *chbExt;
  QRadioButton *rdbGgr, *rdbFld, *rdbTbl, *rdbPrm, *rdbVls, *rdbAgr;
  QSpinBox *speSptLnk, *spePrm, *speFld, *speGrp, *speDcm, *speFlg;
  QListWidget *lsbItm, *lsbSlc;
  QLabel *lblSptLnk, *lblGrp, *lblGrpNme, *lblGrpOpr, *lblOut, *lblOutRfS;
  QGroupBox *grbSlc, *grbOpr, *grbRfr, *grbOut;
  QTableWidget* sgrRng;
  ui::PagedTableView *DBGInp, *DBGVct, *DBGRfr;
  TableNavigator* DBNInp;

  // FieldSplitHost
  db::Database& splitSource() override;
  std::string splitDatabaseText() const override;
  std::string splitTable() const override;
  std::vector<std::string> splitFields() const override;
  int splitSelectedField() const override;
  void splitDone(const std::string& newTable) override;
  void splitClosed() override;

 signals:
  void closed();

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void buildTree();
  void showLevel();   // the level, its items, its selection and its class, as the tree holds them
  void showClass();
  void showParameterControls();
  bool health() const { return build_ == Preparation::Health; }
  Preparation build_;
  std::vector<std::string> otherNames_;
  std::vector<std::string> captions() const;
  std::vector<std::string> tableFields_;
  std::unique_ptr<TPrmNde> tree_;
  std::vector<std::string> linkFields_;
  SpecialPairEditor* pairEditor_ = nullptr;
  // Before a run reads the input: the file read again when it changed since the pick, the lists
  // and the tree's "{*}" levels listed anew; refused when a table or field the form uses is gone.
  void renewInput();
  std::unique_ptr<db::PickedSource> input_;
  std::unique_ptr<db::Database> collection_, reference_;
  std::string spatialPath_, spatialRef_, extentPath_, outputPath_, configPath_;
  bool spatialCollection_ = false;
  base::MadeFiles spatialMade_;  // the spatial collection's files, when the table-to-points form made it
  bool syncing_ = false;
  QPointer<TfrmStr> structure_;
  QPointer<TfrmFldSpr> split_;
  QPointer<TfrmFldSpr> hiddenSplit_;
  QPointer<TfrmTblMrg> merge_;
  QPointer<TfrmCnvTblVlx> points_;
};

}  // namespace tabletools
