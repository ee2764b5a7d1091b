#pragma once
// Every message box, question, file or folder picker and help request of the forms goes through
// here, so that tests can answer them from a script and the program shows them with one look.
// The free functions forward to the current Interaction: the Qt one by default, a scripted one
// while a test has installed it (InteractionScope). Called from a command's worker thread, they
// are carried to the GUI thread and wait for the answer there (platform/ui/command.hpp).
//
// Forms run their commands inside ui::guard: whatever the command throws ends in one error box,
// the cursor comes back and the form stays usable.
#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

class QWidget;

namespace ui {

// Receives the steps of long work (see progress() below).
using ProgressSink = std::function<void(const std::string& text, long long done, long long total)>;

// What was shown. Message, Validation and Error boxes have OK only; Overwrite and Question ask.
// FolderWait is the wait for another program's command in the working folder, which has "Cancelar".
enum class Kind { Message, Validation, Overwrite, Question, Error, Folder, OpenFile, SaveFile, PickFile, Help, FolderWait };
enum class Buttons { Ok, YesNo, YesNoCancel, OkCancel };
enum class Answer { Ok, Yes, No, Cancel };
enum class Icon { None, Information, Warning, Question, Critical };

const char* kindName(Kind kind);
const char* answerName(Answer answer);
// The answer of a box closed without pressing a button (Escape, the window's close button).
Answer closedAnswer(Buttons buttons);

// A message box as the user sees it. `owner` (may be null) is the window it belongs to.
struct Box {
  Kind kind = Kind::Message;
  std::string caption;
  std::string text;
  Buttons buttons = Buttons::Ok;
  Icon icon = Icon::None;
  QWidget* owner = nullptr;
};

// An open or save dialog. `filter` is written "Description (*.x)|*.x|Other|*.y;*.z" (pairs of a
// description and ";"-separated masks); empty lists every file.
struct FileDialog {
  std::string caption;
  std::string filter;
  std::string folder;      // where the dialog opens
  std::string fileName;    // proposed name (save dialogs)
  std::string defaultExt;  // added when the user types a name without one, e.g. "vlx"
};

// The GIS's typed file chooser: `kind` is its file kind number (1 raster, 2 vector, 41 vector
// link file...), `mask` replaces the kind's own filter when not empty ("*.mdb,*.dbf").
struct PickRequest {
  int kind = 0;
  std::string mask;
  std::string startFolder;
  std::vector<std::string> offeredFolders;
};

class Interaction {
public:
  virtual ~Interaction();

  // Shows a box and returns the button pressed. Closing a box counts as Cancel where it has
  // Cancel, as No for Yes/No and as Ok for OK-only boxes.
  virtual Answer show(const Box& box) = 0;
  // Each returns the chosen path, or "" when the user cancels.
  virtual std::string browseFolder(const std::string& title, const std::string& start) = 0;
  virtual std::string openFile(const FileDialog& dialog) = 0;
  virtual std::string saveFile(const FileDialog& dialog) = 0;
  virtual std::string pickFile(const PickRequest& request) = 0;
  // Opens an existing document with the desktop's viewer; false when none could open it.
  virtual bool openDocument(const std::string& path) = 0;
  // Runs a command's work (see platform/ui/command.hpp, the way forms call it). This one runs it
  // in place; the Qt interaction runs it on a worker thread behind a progress dialog owned by
  // `owner`, or with the steps in `display` (the form's own, called on the GUI thread) when it
  // is not empty. Exceptions of the work leave through here.
  virtual void runWork(QWidget* owner, const std::function<void()>& work, const ProgressSink& display);
  // Waits for the working folder that another program's command holds: `text` says so, `wait`
  // waits (see base::FolderWait) and is given a flag that gives the wait up; returns what `wait`
  // returned. The steps of the command show the text; this one waits to the end, the Qt
  // interaction shows it in a box with "Cancelar" (Escape and the close box give up too).
  // Called on whichever thread holds the folder: a command's worker, or the GUI thread, which
  // then keeps its events going while another thread waits.
  virtual bool waitForFolder(const std::string& text, const std::function<bool(const std::atomic<bool>& giveUp)>& wait);

  // The suite's boxes, built here once so every implementation shows the same captions/buttons.
  void message(const std::string& text);
  void validation(const std::string& text, const std::string& caption = "Mensaje");
  bool confirmOverwrite(const std::string& path);
  Answer question(const std::string& text, const std::string& caption, Buttons buttons,
                  Icon icon = Icon::Question);
  void error(const std::string& text, QWidget* owner = nullptr);
  void openHelp(const std::string& helpFile);
};

// The interaction the free functions use.
Interaction& current();

// Makes `interaction` current for its lifetime, then puts back the previous one.
class InteractionScope {
public:
  explicit InteractionScope(Interaction& interaction);
  ~InteractionScope();
  InteractionScope(const InteractionScope&) = delete;
  InteractionScope& operator=(const InteractionScope&) = delete;

private:
  Interaction* previous_;
};

// Plain information box (the application's name as caption, OK): results and completion.
void message(const std::string& text);
// Validation box: `caption` (normally "Mensaje"), OK.
void validation(const std::string& text, const std::string& caption = "Mensaje");
// "Output file " + path + " already exists. Overwrite?", caption "Warning", Yes/No/Cancel.
// Only Yes returns true.
bool confirmOverwrite(const std::string& path);
// Any other question; returns the button pressed.
Answer question(const std::string& text, const std::string& caption, Buttons buttons,
                Icon icon = Icon::Question);
// The error box of a failed command (the application's name as caption, OK).
void error(const std::string& text, QWidget* owner = nullptr);
// Folder browser titled `title`, opening at `start`; "" when cancelled.
std::string browseFolder(const std::string& title, const std::string& start);
std::string openFile(const std::string& caption, const std::string& filter, const std::string& folder);
std::string saveFile(const std::string& caption, const std::string& filter, const std::string& folder,
                     const std::string& fileName = {}, const std::string& defaultExt = {});
std::string pickFile(int kind, const std::string& mask, const std::string& startFolder,
                     const std::vector<std::string>& offeredFolders = {});
// Help files of the Windows help engine cannot be shown here: opens a readable copy beside
// `helpFile` (same name, ".html", ".htm" or ".pdf"; "\" or "/" separate folders), or tells the
// user in a message box that the help is not available.
void openHelp(const std::string& helpFile);

// The user's documents folder, else the home folder: where folder browsers start by default.
std::string documentsFolder();

// Raised by a scripted interaction when a test did not expect what the code showed. The guard
// lets it through, so the test sees it instead of an error box.
class ScriptError : public std::logic_error {
public:
  using std::logic_error::logic_error;
};

// Runs `work`. Any exception (std::exception or other) restores the normal cursor, shows exactly
// one error box with its message (owned by `owner`) and returns false; no exception leaves it, so
// it is safe at the top of every Qt slot. Returns true when the work completes. A wait for the
// working folder that the user gave up (base::FolderWaitGivenUp) returns false with no box.
bool guard(QWidget* owner, const std::function<void()>& work);

// The window whose handler or command is running: boxes and pickers shown without an owner of
// their own belong to the innermost one that is on the screen (guard and ui::Command set it; the
// work of a command gives its boxes to the form running it). A form minimised while it waits for
// a pick hands its boxes to the window that opened it, or to none, so that the picker shows.
class OwnerScope {
public:
  explicit OwnerScope(QWidget* window);
  ~OwnerScope();
  OwnerScope(const OwnerScope&) = delete;
  OwnerScope& operator=(const OwnerScope&) = delete;

private:
  bool pushed_ = false;
};

// The owner a box or picker gets when the code names none: the innermost OwnerScope's window,
// else the active modal window, else the active window (null when none is on the screen or
// without a GUI). An owner named but not on the screen (hidden, minimised) hands over to the
// first of its own owners that is, else to the rest of that list.
QWidget* ownerFor(QWidget* named);

// Wait cursor for its lifetime (nothing without a GUI).
class BusyCursor {
public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

private:
  bool set_;
};

// Progress of long work: step `done` of `total` is under way (total 0: no count). Goes to the
// current sink: the progress dialog or the form's own display of a running command
// (platform/ui/command.hpp), or one a test sets; nothing by default. The sink is called on the caller's thread, which is a
// worker thread inside a command of the programs: a sink must not touch widgets directly.
void progress(const std::string& text, long long done = 0, long long total = 0);

// Makes `sink` the progress sink for its lifetime, then puts back the previous one.
class ProgressScope {
public:
  explicit ProgressScope(ProgressSink sink);
  ~ProgressScope();
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;

private:
  ProgressSink previous_;
};

}  // namespace ui
