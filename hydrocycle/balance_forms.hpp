#pragma once
// Pieces the infiltration and runoff forms share: the typed picker with its split of the chosen
// path, the bold caption of the chosen kind, and the buttons of their rows.
#include <QString>
#include <optional>
#include <string>
#include <vector>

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

inline QString qs(const std::string& s) { return QString::fromStdString(s); }
inline std::string ss(const QString& s) { return s.trimmed().toStdString(); }

}  // namespace hydrocycle
