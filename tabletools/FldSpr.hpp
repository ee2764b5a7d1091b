#pragma once
// TfrmFldSpr, "Separación de campo": splits one field of its host's table into subfields, by
// position or by separator, into a new table of the host's source; the host then switches to it.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "tabletools/field_split.hpp"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace db {
class Database;
}

namespace tabletools {

// What the dialog needs from the form that opened it.
class FieldSplitHost {
 public:
  virtual ~FieldSplitHost() = default;
  virtual db::Database& splitSource() = 0;
  virtual std::string splitDatabaseText() const = 0;  // the host's database edit text
  virtual std::string splitTable() const = 0;
  virtual std::vector<std::string> splitFields() const = 0;
  virtual int splitSelectedField() const = 0;
  // The new table was made: list the source's tables again, select it and refill the field lists.
  virtual void splitDone(const std::string& newTable) = 0;
  // The dialog closed: enable the host again. A host that is a window closes its open dialog
  // when it closes itself; the dialog holds such a host by a guarded pointer.
  virtual void splitClosed() = 0;
};

class TfrmFldSpr : public QWidget {
  Q_OBJECT
 public:
  // `trimSubfields`: the table-to-points build (blanks around separated subfields removed, "Aceptar"
  // waiting for a table name, the separator list ending with all the usual marks at once). The
  // build of timeprep and datastruct keeps the blanks, accepts at once and lists single marks.
  explicit TfrmFldSpr(FieldSplitHost* host, bool trimSubfields = true, QWidget* parent = nullptr);

  // The dialog of a host form: the one open (`open`) brought to the front, else a new one made,
  // placed by `place` and shown, the host form disabled while it is open.
  static void showFor(QPointer<TfrmFldSpr>& open, FieldSplitHost* host, QWidget* hostForm, bool trimSubfields,
                      const std::function<void(QWidget* dialog)>& place);

  // Handlers, public so that tests drive the dialog as a user does.
  void FormShow();
  void rdbPstClick();
  void rdbSprClick();
  void edtFldExit();
  void speFldChange(int number);
  void btnYesAll();
  void edtOutDblClick();
  bool btnYesClick();
  void btnEndClick();

  QComboBox* cmbFld;
  QLineEdit* edtOut;
  QCheckBox* chbDlt;
  QRadioButton* rdbPst;
  QRadioButton* rdbSpr;
  QSpinBox* speFld;
  QLineEdit* edtFld;
  QSpinBox* spePst1;
  QSpinBox* spePst2;
  QComboBox* cmbSpr;
  QPushButton* btnYes;
  QLineEdit* edtInpMdb;
  QComboBox* cmbInpTbl;

  SplitMode mode() const;
  const std::vector<Subfield>& entries() const { return entries_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void resetEntries();
  void showPositionRows(bool position);
  void showEntry(const Subfield& s);
  // The host, or null once a host that is a window has gone: the dialog may outlive it.
  FieldSplitHost* host() const;
  FieldSplitHost* host_;
  QPointer<QObject> hostObject_;  // the host as a Qt object, when it is one
  bool hostIsObject_ = false;
  bool trim_;
  std::vector<Subfield> entries_;
  int shown_ = 1;
  bool stepping_ = false;
  QGroupBox* grbInp_;
};

}  // namespace tabletools
