#pragma once
// Pieces the infiltration and runoff forms share: the typed picker with its split of the chosen
// path, the bold caption of the chosen kind, the buttons of their rows and their series inputs.
#include <QString>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace hydrocycle {

class StepLabelBox;
struct SeriesInput;

struct PickedFile {
  std::string path;    // folder + bare name + extension
  std::string folder;  // ends with "/"
  std::string bare;
};

// The GIS file chooser of `kind`; the answer split with `ext` (".rst", ".vct", ".ts"); nothing
// when cancelled.
std::optional<PickedFile> pickInput(int kind, const std::string& ext);

// `bold` in bold, `plain` in plain (either may be null).
void setBold(QPushButton* bold, QPushButton* plain);

QPushButton* smallButton(const char* text, QWidget* parent, const char* hint = nullptr);

// The save dialog of an output: the suggested name + `ext` proposed in the working folder; the
// chosen name's bare name goes into `edit`.
void chooseOutput(QLineEdit* edit, const std::string& filter, const std::string& ext, const std::string& defaultExt);

// A task form of hydrocycle: a top-level window that stays on top, released when it closes,
// sized to its layout and placed at the left edge, 78 pixels from the top.
void setUpTaskWindow(QWidget* form, const char* title);

// A row of the inputs grid: the label, a read-only edit and one or two buttons.
void addInputRow(QGridLayout* grid, int row, QLabel*& label, const char* text, QLineEdit*& edit, QPushButton* first,
                 QPushButton* second);

// "Aceptar", "Cerrar", "Ayuda" at the right of a row.
QHBoxLayout* acceptRow(QWidget* parent, QPushButton*& ok, QPushButton*& close, QPushButton*& help);

// One quantity of the series inputs: its row (edit, ".rst" and ".ts" buttons) and its list box.
struct SeriesRow {
  QLineEdit* edit;
  QPushButton* rst;
  QPushButton* rgf;
  QLabel* listLabel;
  QListWidget* list;
};

// The list boxes side by side under their captions, `height` pixels high, sharing the form's width;
// `wrapCaptions` when the columns are too narrow for a caption on one line.
QGridLayout* seriesLists(int height, bool wrapCaptions, std::initializer_list<std::pair<QLabel*, QListWidget*>> lists);

// Shows or hides the list boxes of the rows with their captions.
void showSeriesLists(std::initializer_list<SeriesRow> rows, bool shown);

// The precipitation decides the kind of the other quantities. Its ".rst" picker stores the raster,
// empties its list and offers the others as rasters (their ".ts" buttons disabled and plain), with
// the lists and the step labels hidden; its ".ts" picker stores and lists the series, selects
// "Mensual" and offers the others as series (their ".rst" buttons disabled and plain), with the
// lists and the step labels shown. Both return false when the chooser is cancelled.
bool pickPrecipitationRaster(SeriesInput& precipitation, const SeriesRow& row, std::initializer_list<SeriesRow> others,
                             StepLabelBox* labels);
bool pickPrecipitationSeries(SeriesInput& precipitation, const SeriesRow& row, std::initializer_list<SeriesRow> others,
                             StepLabelBox* labels);

// The ".rst" and ".ts" pickers of a quantity that follows the precipitation: the chooser of a series
// list when the precipitation is a series, of a raster otherwise; the list box emptied or filled.
void pickFollowingRaster(const SeriesInput& precipitation, SeriesInput& input, const SeriesRow& row);
void pickFollowingSeries(const SeriesInput& precipitation, SeriesInput& input, const SeriesRow& row,
                         StepLabelBox* labels);

// The steps of `input` as its list box shows them.
void takeListedSteps(const QListWidget* list, SeriesInput& input);

}  // namespace hydrocycle
