#pragma once
// The study-zone controls of the water-balance forms: the zone edit with its three pickers (a
// zone raster, a raster group, or the study-zone grid of the station collection) and the group
// "Límites de la zona de estudio" in which the user adjusts that grid. The forms place it in
// their data group and tell it which collection the grid comes from.
#include <QWidget>
#include <string>

#include "hydrocycle/zones.hpp"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace hydrocycle {

class ZonePicker : public QWidget {
  Q_OBJECT
 public:
  explicit ZonePicker(QWidget* parent = nullptr);

  QLabel* lblRgn;
  QLineEdit* edtRgn;
  QPushButton* btnRgnRst;
  QPushButton* btnRgnRgf;
  QPushButton* btnVctVlx;
  QGroupBox* grbSpt;
  QComboBox* cmbRsl;
  QLabel* lblUnt;
  QLineEdit* edtXmn;
  QLineEdit* edtYmn;
  QLineEdit* edtXmx;
  QLineEdit* edtYmx;
  QSpinBox* speCls;
  QSpinBox* speRws;
  QCheckBox* chbRst;
  QLineEdit* edtRst;
  QPushButton* btnRst;

  const ZoneSource& zone() const { return zone_; }
  const StudyGrid& grid() const { return grid_; }

  // The station vector's documentation (".vdc") the grid was derived from, "" when there is no
  // collection: the grid can be chosen only with one, and a reference raster of another reference
  // system is warned about.
  void setCollectionDoc(const std::string& vdc) { collectionDoc_ = vdc; }
  // Whether the zone is still to be chosen or is the grid (no zone raster or group in the edit).
  bool onGrid() const { return zone_.kind != ZoneKind::Raster && zone_.kind != ZoneKind::Group; }
  // Makes `grid` (derived from the stations) the study-zone grid and chooses it as the zone; the
  // reference raster that set the grid before is forgotten.
  void useGrid(const StudyGrid& grid);
  // Takes the grid's frame from a raster (reference image or elevation model) and shows it.
  void applyReferenceRaster(const std::string& raster);
  // Takes the result of the watershed delimitation as the zone, as the raster or group picker
  // would; the edit shows `text`.
  void useDelimitedZone(const std::string& text, const std::string& file, bool group);

 signals:
  // A zone raster was picked and shown: the forms add their station layers over it.
  void zoneRasterShown();

 public slots:
  void btnRgnRstClick();
  void btnRgnRgfClick();
  // "vct-vlx": chooses the study-zone grid as the zone and shows it, once a collection is known.
  // The grid is the one kept (from the stations, a reference raster or the user's edits); when
  // none was made yet, because a zone raster or group came before the collection, it is taken
  // from the collection's stations then, as their first pick takes it.
  void btnVctVlxClick();
  void btnRstClick();
  void cmbRslChange();
  void edtXmnChange();
  void edtYmnChange();
  void speClsChange();
  void speRwsChange();
  void chbRstClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setZoneButtonBold(QPushButton* bold);
  void clearGridControls();
  void showGrid();
  void resetReference();

  bool updating_ = false;
  std::string collectionDoc_;
  ZoneSource zone_;
  StudyGrid grid_;
  bool gridSet_ = false;  // grid_ holds a grid from stations or a raster, not the empty default
};

}  // namespace hydrocycle
