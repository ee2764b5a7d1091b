#pragma once
// Small pieces the terrain forms share: text conversion, a file picked through the GIS chooser and
// resolved like every name of the suite, and the progress of a command shown on a form.
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/text.hpp"

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace terrain {

using ui::q;
using ui::s;

struct PickedFile {
  std::string full;  // folder + name + extension
  std::string bare;  // name without folder or extension
  std::string ext;   // extension with its dot, as found
};

// The GIS chooser of `kind` with `mask`, the answer resolved with `ext` ("" keeps the answer's
// own). Nothing when the user cancels or the file is not found.
std::optional<PickedFile> pickAndResolve(int kind, const std::string& mask, const std::string& ext);

// The file an edit names: the stored full name while the edit still shows what the picker put
// there (its bare name, or its name with extension); otherwise the typed name resolved with `ext`
// as the picker's answer is (PthFNmExt: a bare name looked for in the GIS folders, a folder without
// its root taken in the working folder, never in the process's current directory). "" when the
// edit is empty or the file is not found.
std::string chosenFile(const QLineEdit* edit, const std::string& stored, const std::string& ext);
// The same for a name as an edit shows it.
std::string chosenFile(const std::string& shown, const std::string& stored, const std::string& ext);
// chosenFile without the extension `ext` (folder + name, as the forms keep their files); "" when
// not found.
std::string chosenBase(const std::string& shown, const std::string& stored, const std::string& ext);

// The refusal of a file named in a form that is not found: "No se encontró <what> "<shown>":
// escriba el nombre de uno que exista o elíjalo con "<button>"."
std::string notFoundMessage(const std::string& what, const std::string& shown, const std::string& button);

// A number the form itself shows (a cell side, a width), written with "." always: "1.125" is 1.125.
// Throws a Spanish message when the text is no number.
double shownNumber(const QString& text);

// Runs `handler` on a double-click of `edit`.
void onDoubleClick(QLineEdit* edit, std::function<void()> handler);

// Runs `handler` when Enter is released in `edit` or the edit loses the focus after a change.
void onEditExit(QLineEdit* edit, std::function<void()> handler);

// The folder of a path, up to and including its last separator; "" when it has none.
std::string folderOf(const std::string& path);

// The name of a form's result: `full` holds folder + bare name (no extension), `edit` the bare name.
// The save dialog "Raster files (*<ext>)|*<ext>" with the suggested name in the working folder; the
// choice, its `ext` dropped in any case, goes into both. False when the dialog is cancelled.
bool chooseOutputName(QLineEdit* edit, std::string& full, const std::string& ext);
// A double-click on the edit: the suggested name, in the working folder.
void suggestOutputName(QLineEdit* edit, std::string& full);
// A name typed into the edit keeps the folder chosen before (the working folder when none).
void typedOutputName(const QLineEdit* edit, std::string& full);

// The row of a form's three buttons, "Aceptar" (disabled until the inputs are filled), "Cerrar"
// and "Ayuda", at the right.
QHBoxLayout* buttonRow(QWidget* form, QPushButton*& yes, QPushButton*& end, QPushButton*& help);

// Places a form at the left edge, `top` pixels down (within the screen), and keeps it above other
// windows when asked. Called at the end of the form's constructor, once its layout is complete.
void placeForm(QWidget* form, int top, bool onTop);

}  // namespace terrain
