#pragma once
// The interaction the programs use: Qt message boxes and file dialogs. Building a box is apart
// from running it so that tests can look at a box without a modal loop.
#include <functional>
#include <memory>
#include <string>

#include <QString>

#include "platform/ui/ui.hpp"

class QMessageBox;

namespace ui {

// The most lines a box's text shows; a longer text shows its first lines and is whole in the
// box's details.
inline constexpr int kBoxLines = 25;

// The box as it will be shown: caption, text, icon and buttons; Escape answers as closing does.
std::unique_ptr<QMessageBox> buildMessageBox(const Box& box, QWidget* parent);
// Runs a built box modally and maps the button pressed to an Answer.
Answer runMessageBox(QMessageBox& box);

// "Colección de vectores (*.vlx)|*.vlx" -> "Colección de vectores (*.vlx)": the dialog's filter as
// the user reads it. The suite's dialogs are Qt's own, whose masks match names without case as the
// suite's file names do. Several pairs give several filters separated by ";;".
QString dialogFilter(const std::string& filter);
// "*.mdb,*.dbf" (the typed chooser's masks) -> "Base de datos, Tabla dBASE (*.mdb *.dbf)".
QString maskFilter(const std::string& mask);

// The typed file chooser of the GIS replaces the plain dialog when set (empty function: plain
// dialog again). It receives the request and the window to own the dialog.
using PickFileDialog = std::function<std::string(const PickRequest&, QWidget* parent)>;
void setPickFileDialog(PickFileDialog dialog);

class QtInteraction : public Interaction {
public:
  Answer show(const Box& box) override;
  std::string browseFolder(const std::string& title, const std::string& start) override;
  std::string openFile(const FileDialog& dialog) override;
  std::string saveFile(const FileDialog& dialog) override;
  std::string pickFile(const PickRequest& request) override;
  bool openDocument(const std::string& path) override;
  // On a worker thread behind the progress dialog, or with the form's display (platform/ui/progress_dialog.hpp).
  void runWork(QWidget* owner, const std::function<void()>& work, const ProgressSink& display) override;
  // The command's steps say it too; the box with "Cancelar" is a FolderWaitDialog.
  bool waitForFolder(const std::string& text,
                     const std::function<bool(const std::atomic<bool>& giveUp)>& wait) override;
};

}  // namespace ui
