#pragma once
// Pieces the infiltration and runoff forms share: the typed picker with its split of the chosen
// path, the bold caption of the chosen kind, and the buttons of their rows.
#include <QString>
#include <optional>
#include <string>
#include <vector>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace hydrocycle {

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
// Shows the form's caller again where the main form stands.
void showCallerAgain(QWidget* caller);

// A row of the inputs grid: the label, a read-only edit and one or two buttons.
void addInputRow(QGridLayout* grid, int row, QLabel*& label, const char* text, QLineEdit*& edit, QPushButton* first,
                 QPushButton* second);

// "Aceptar", "Cerrar", "Ayuda" at the right of a row.
QHBoxLayout* acceptRow(QWidget* parent, QPushButton*& ok, QPushButton*& close, QPushButton*& help);

inline QString qs(const std::string& s) { return QString::fromStdString(s); }
inline std::string ss(const QString& s) { return s.trimmed().toStdString(); }

}  // namespace hydrocycle
