#pragma once
// The watershed parameters form: an elevation model and the watersheds (one raster of all of them,
// or a raster group of one per raster); the names of the collection, the channels and the curves.
// The results panel shows the parameter table and, per watershed, its hypsometric curve and its
// main channel's profile.
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <map>
#include <string>

#include "platform/base/made_files.hpp"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {
class PagedTableView;
}

namespace hydrocycle {

class TfrmWshPrm : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmWshPrm(QWidget* caller = nullptr);

  QGroupBox* grbBGd;
  QLabel* lblAlt;
  QLineEdit* edtAlt;
  QPushButton* btnAlt;
  QLabel* lblRgn;
  QLineEdit* edtRgn;
  QPushButton* btnRgnRst;
  QPushButton* btnRgnRgf;
  QLabel* LblPhp;
  QLineEdit* edtPhp;
  QPushButton* btnObtWsh;
  QGroupBox* grbRsl;
  QLabel* lblVlxOut;
  QLineEdit* edtVlxOut;
  QPushButton* btnVlxOut;
  QLabel* Label1;
  QLineEdit* edtImgCP;
  QPushButton* btnCPOut;
  QLabel* lblImgCHp;
  QLineEdit* edtImgCHp;
  QPushButton* btnCHpOut;
  QPushButton* btnYes;
  QPushButton* btnEnd;
  QPushButton* btnHlp;
  QGroupBox* grbCHp;
  ui::PagedTableView* DBGRfr;
  QLabel* lblImgCnc;
  QComboBox* cbxImgCHp;
  QLabel* imgCHp;
  QLabel* imgCP;

  // What the pickers chose.
  const std::string& regionKind() const { return regionKind_; }
  const std::string& regionFile() const { return regionFile_; }
  const std::string& dem() const { return dem_; }

 public slots:
  void btnAltClick();
  void btnRgnRstClick();
  void btnRgnRgfClick();
  void btnVlxOutClick();
  void btnCPOutClick();
  void btnCHpOutClick();
  void btnObtWshClick();
  void btnYesClick();
  void btnEndClick();
  void cbxImgCHpChange();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void setRegion(const std::string& kind, const std::string& file, const QString& shown);

  // The hypsometric curve and the profile of one watershed of the last run, as read from its two
  // bitmaps (null where a bitmap is missing: its picture then stays as it is).
  struct Pictures {
    QImage curve, profile;
  };
  std::string curveBitmap(const std::string& id) const;
  std::string profileBitmap(const std::string& id) const;
  // Reads the two bitmaps of watershed `id`, refusing them (base::MadeFileReplaced) when another
  // program replaced or removed what the last run made. Inside a command's hold.
  Pictures readPictures(const std::string& id) const;
  void showPictures(const Pictures& pictures);

  QPointer<QWidget> caller_;
  std::string dem_, demFolder_;
  std::string regionKind_, regionFile_, regionFolder_;
  // The folder and the names of the last run, read by the watershed chooser, and the two bitmaps
  // of each watershed as the run left them.
  std::string lastFolder_, lastCurve_, lastChannel_;
  std::map<std::string, base::MadeFiles> madePictures_;
  // The chooser's item whose watershed the pictures belong to (-1: none).
  int shownWatershed_ = -1;
};

}  // namespace hydrocycle
