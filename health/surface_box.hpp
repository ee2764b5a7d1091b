#pragma once
// The group "Espacialización" of the health forms: the surface kind and the raster frame the
// result is rasterised on (resolution, bounds, columns and rows, or the grid of a reference
// raster), kept on max = min + count x resolution as the user edits it.
#include <QGroupBox>
#include <string>

#include "health/surface.hpp"
#include "platform/gis/grid_frame.hpp"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace health {

class SurfaceFrameBox : public QGroupBox {
  Q_OBJECT
 public:
  // `form` is minimised while the raster picker is open.
  SurfaceFrameBox(QWidget* form, std::string workingFolder);

  QComboBox* cmbSpt;
  QComboBox* cmbRsl;
  QLineEdit* edtXmn;
  QLineEdit* edtYmn;
  QLineEdit* edtXmx;
  QLineEdit* edtYmx;
  QSpinBox* speCls;
  QSpinBox* speRws;
  QLabel* lblUnt;
  QCheckBox* chbRst;
  QLineEdit* edtRst;
  QPushButton* btnRst;
  QRadioButton* rdbSptRfr;
  QRadioButton* rdbSptCut;

  gis::GridFrame frame;
  // Whether the reference raster's name is shown with its ".rst".
  bool referenceWithExtension = false;
  // The reference system of the collection's vector, against which a reference raster is checked.
  std::string vectorRef;

  // "Espacialización" checked: the frame into the controls and the group shown; unchecked: the
  // group hidden and the frame reset to one cell at the origin, keeping its resolution.
  void setChecked(bool on);
  // The frame into the controls.
  void writeFrame();
  // What the surface chain needs of the group, for the polygons of `vector`.
  SurfaceRequest request(const std::string& vector) const;
  // "" while "Resolución :" holds a number, else the message that says it does not.
  std::string resolutionProblem() const;

 signals:
  // A reference raster replaced the frame.
  void referenceChosen();

 public slots:
  void chbRstClick();
  void btnRstClick();
  // A change of "Resolución :": a number sets the frame; other text (still being typed) waits
  // for the field to be left (cmbRslExit) or for "Aceptar".
  void cmbRslChange();
  void cmbRslExit();
  void speClsChange();
  void speRwsChange();
  void edtXmnChange();
  void edtYmnChange();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void dropReferenceImage();
  void countChanged(bool columns);
  void minimumChanged(bool x);

  QWidget* form_;
  std::string workingFolder_;
};

}  // namespace health
