#pragma once
// TfrmCnvTblVlx: a table of coordinates becomes a vector collection (point vector, table in a
// database, vector link file). The main window of table2points; other programs open it with their
// own caption and take the result through resultReady. Build::Hydrocycle is the older build that
// hydrocycle carries (Access databases only, "dec. o X" boxes, hemisphere boxes always shown, two
// rectangle buttons); it tells its callers apart by the blanks at the end of its caption.
// Build::Mar2008 is the build of datastruct and cequeaulink (no orientation fields, no field
// separation, hemisphere boxes always shown with "Oeste" and "Norte" checked), captioned and placed
// for the program that opens it.
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "platform/base/made_files.hpp"
#include "tabletools/FldSpr.hpp"
#include "tabletools/table_to_points.hpp"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace db {
class Database;
class PickedSource;
}

namespace ui {
class PagedTableView;
}

namespace tabletools {

// The program that opens the "(mar 2008)" build: datastruct's external-data form (caption
// "Tabla > vector de puntos (mar 2008)", placed at the top left) or cequeaulink's CEQUEAU form
// (caption "Conversion de una tabla en un vector de puntos", its own place, the "~$~" files left).
enum class Mar2008Caller { Datastruct, Cequeaulink };

class TfrmCnvTblVlx : public QWidget, public FieldSplitHost {
  Q_OBJECT
 public:
  explicit TfrmCnvTblVlx(QWidget* parent = nullptr, Build build = Build::Current,
                         Mar2008Caller caller = Mar2008Caller::Datastruct);
  Build build() const { return build_; }
  // The caller code of hydrocycle's build: the number of blanks ending the caption (0 to 3).
  int callerBlanks() const;
  ~TfrmCnvTblVlx() override;

  // One coordinate's controls (X: "Este"/"Oeste"; Y: "Norte"/"Sur").
  struct Axis {
    QCheckBox *chb1, *chb2, *chb3, *chb4, *chbPos, *chbNeg;
    QComboBox *cmb1, *cmb2, *cmb3, *cmb4;
    QPushButton* btnFldSpr;
  };

  // Handlers, public so that tests drive the form as a user does.
  void btnInpDBsClick();
  // The pick's second half: a file (full path) becomes the input source. False when refused.
  bool openInput(const std::string& file);
  void cmbInpTblChange();
  void btnYesAll();
  void btnInpRfSClick();
  void btnOutRfSClick();
  void edtInpRfSExit();
  void edtOutRfSExit();
  void chbExtClick();
  void btnExtClick();     // hydrocycle's build: the ".vct" button
  void btnExtRstClick();  // hydrocycle's build: the ".rst" button
  void edtXYExtExit();
  void btnOutVlxClick();
  void edtOutVlxDblClick();
  void btnFldSprClick(bool x);
  bool btnYesClick();
  void btnCloseClick();

  // What the command gets from the controls.
  TableToPoints request() const;

  QLineEdit *edtInpDBs, *edtInpRfS, *edtOutVlx, *edtOutRfS, *edtExt, *edtXmn, *edtXmx, *edtYmn, *edtYmx;
  QPushButton *btnInpDBs, *btnInpRfS, *btnOutVlx, *btnOutRfS, *btnExt, *btnYes;
  QPushButton* btnExtRst = nullptr;  // hydrocycle's build only
  QComboBox *cmbInpTbl, *cmbLnk;
  QCheckBox* chbExt;
  QGroupBox* grbExt;
  ui::PagedTableView* DBG;
  Axis X, Y;

  std::string inputRefPath, outputRefPath, outputLinkPath;
  std::string extentVectorBase, extentRasterBase;

  // FieldSplitHost
  db::Database& splitSource() override;
  std::string splitDatabaseText() const override;
  std::string splitTable() const override;
  std::vector<std::string> splitFields() const override;
  int splitSelectedField() const override;
  void splitDone(const std::string& newTable) override;
  void splitClosed() override;

  // The files of the collection the last successful conversion wrote (link file, point vector
  // and its documentation, database), as that run left them: a form that takes the collection
  // (collectionReady) can tell later whether they are still these.
  const base::MadeFiles& made() const { return made_; }

 signals:
  // After a successful conversion: the point vector's name (bare name + ".vct").
  void resultReady(const QString& vector);
  // The same success: the full path of the vector link file written.
  void collectionReady(const QString& vlx);
  void closed();

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  Axis makeAxis(bool isX);
  void wireAxis(Axis& a);
  void lockOutputRef(bool locked);
  bool resolveRef(std::string text, std::string& path, QLineEdit* edit);
  std::string shownRef(const std::string& path) const;
  void useExtent(const std::string& picked);
  bool hydro() const { return build_ == Build::Hydrocycle; }
  bool mar2008() const { return build_ == Build::Mar2008; }
  Build build_;
  Mar2008Caller caller_;
  QPointer<TfrmFldSpr> split_;  // the field separation dialog while it is open
  // Before a run reads the input: the file read again when it changed since the pick, the table
  // and field lists filled anew with the choices kept; refused when a chosen table or field is gone.
  void renewInput();
  std::unique_ptr<db::PickedSource> input_;
  std::string inputFile_, kind_;
  base::MadeFiles made_;
};

}  // namespace tabletools
