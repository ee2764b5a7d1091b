#pragma once
// TfrmTblMrg, "Unión de los renglones de varias tablas": gathers up to ten input tables (each a
// picked file, a table and a key) and an output database and table for appending their rows into
// one table; "Aceptar" appends them (tabletools/row_union.hpp).
#include <QWidget>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tabletools {

// One input table of the union: the picked file with its kind, so that a union can find it, and
// the texts the form shows.
struct MergeEntry {
  std::string path;      // full path of the picked file
  std::string kind;      // ".mdb", ".xls", ".dbf", ".csv", ".txt"
  std::string database;  // bare name, as the edit shows it
  std::string table;
  std::string key;
  bool stored() const { return !database.empty() && !table.empty() && !key.empty(); }
};

class TfrmTblMrg : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmTblMrg(QWidget* parent = nullptr);

  // Handlers, public so that tests drive the form as a user does.
  void FormShow();
  void btnInpDBsClick();
  bool openInput(const std::string& file);  // the pick's second half
  void EditNde();
  void speInpTblChange(int entry);
  void btnYesAll();
  void edtOutMdbChange();
  void edtOutMdbDblClick();
  void btnOutMdbClick();
  void btnYesClick();

  const std::vector<MergeEntry>& entries() const { return entries_; }
  const std::string& outputDatabase() const { return outputPath_; }

  QSpinBox* speInpTbl;
  QLineEdit *edtInpDBs, *edtTblClv, *edtOutMdb, *edtOutTbl;
  QPushButton *btnInpDBs, *btnOutMdb, *btnYes, *btnEnd, *btnHlp;
  QComboBox* cmbInpTbl;

 signals:
  void closed();  // the preparation form is enabled again

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  std::vector<MergeEntry> entries_;
  std::string pickedPath_, pickedKind_;
  std::string outputPath_;
  bool showing_ = false;
};

}  // namespace tabletools
