/*
 * Routes every box, picker, help request and progress step of the forms to the current
 * Interaction, and keeps the scopes that swap the interaction, the owner window, the wait cursor
 * and the progress sink. The free functions first hop to the GUI thread through onGui or
 * onGuiVoid, and only there read current(), which is the installed interaction or a
 * function-static QtInteraction. The state is shared: the installed pointer, the owner stack (GUI
 * thread only) and the progress sink (guarded by a mutex). Each scope's destructor restores what
 * its constructor replaced, so scopes must end in reverse order of creation. guard ties these
 * together by turning any exception into one error box.
 */
#include "platform/ui/ui.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/base/folder_hold.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/qt_interaction.hpp"

namespace ui {

namespace {

// Null while no InteractionScope is alive; read and written without a lock.
Interaction*& installed() {
  static Interaction* interaction = nullptr;
  return interaction;
}

// Empty by default, so progress() does nothing until a ProgressScope sets a sink.
ProgressSink& progressSink() {
  static ProgressSink sink;
  return sink;
}

// The sink is set on the GUI thread and called from a command's worker.
std::mutex& progressMutex() {
  static std::mutex m;
  return m;
}

// The value of `call` run on the GUI thread.
template <class F>
auto onGui(F call) -> decltype(call()) {
  // On the GUI thread the call runs directly. Otherwise std::optional holds the result, since its
  // type need not be default-constructible. Capturing `out` by reference relies on onGuiThread
  // returning only after the call has run.
  if (isGuiThread()) return call();
  std::optional<decltype(call())> out;
  onGuiThread([&] { out.emplace(call()); });
  return std::move(*out);
}

template <class F>
void onGuiVoid(F call) {
  onGuiThread([&] { call(); });
}

// True for a QGuiApplication or QApplication, false for a plain QCoreApplication or none at all.
bool haveGuiApp() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// The caption of plain messages and error boxes: the program's name, as the system the suite
// comes from titled its default boxes.
std::string applicationTitle() {
  // Display name under a GUI application, else the application name, else an empty caption.
  if (haveGuiApp()) return QGuiApplication::applicationDisplayName().toStdString();
  if (QCoreApplication::instance()) return QCoreApplication::applicationName().toStdString();
  return {};
}

void restoreNormalCursor() {
  // Override cursors stack, so a single restore could leave an earlier BusyCursor's wait cursor
  // showing; this pops every one.
  if (!haveGuiApp() || !isGuiThread()) return;
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

}  // namespace

const char* kindName(Kind kind) {
  switch (kind) {
    case Kind::Message: return "message";
    case Kind::Validation: return "validation";
    case Kind::Overwrite: return "overwrite";
    case Kind::Question: return "question";
    case Kind::Error: return "error";
    case Kind::Folder: return "folder";
    case Kind::OpenFile: return "open file";
    case Kind::SaveFile: return "save file";
    case Kind::PickFile: return "pick file";
    case Kind::Help: return "help";
    case Kind::FolderWait: return "folder wait";
  }
  // Reached only for values outside the enumerators, such as an integer cast to Kind.
  return "?";
}

const char* answerName(Answer answer) {
  switch (answer) {
    case Answer::Ok: return "Ok";
    case Answer::Yes: return "Yes";
    case Answer::No: return "No";
    case Answer::Cancel: return "Cancel";
  }
  return "?";
}

// For example, YesNo closed gives No, while YesNoCancel and OkCancel give Cancel.
Answer closedAnswer(Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok: return Answer::Ok;
    case Buttons::YesNo: return Answer::No;
    case Buttons::YesNoCancel:
    case Buttons::OkCancel: return Answer::Cancel;
  }
  return Answer::Cancel;
}

Interaction::~Interaction() = default;

void Interaction::message(const std::string& text) {
  show({Kind::Message, applicationTitle(), text, Buttons::Ok, Icon::None, nullptr});
}

void Interaction::validation(const std::string& text, const std::string& caption) {
  show({Kind::Validation, caption, text, Buttons::Ok, Icon::None, nullptr});
}

bool Interaction::confirmOverwrite(const std::string& path) {
  const Answer a = show({Kind::Overwrite, "Warning", "Output file " + path + " already exists. Overwrite?",
                         Buttons::YesNoCancel, Icon::Warning, nullptr});
  // No, Cancel and a closed box all return false.
  return a == Answer::Yes;
}

Answer Interaction::question(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) {
  return show({Kind::Question, caption, text, buttons, icon, nullptr});
}

void Interaction::error(const std::string& text, QWidget* owner) {
  show({Kind::Error, applicationTitle(), text, Buttons::Ok, Icon::Critical, owner});
}

void Interaction::runWork(QWidget*, const std::function<void()>& work, const ProgressSink& display) {
  if (!display) {
    work();
    return;
  }
  // The scope makes `display` the sink that progress() reaches during the work, and puts the
  // previous sink back even when the work throws.
  ProgressScope scope(display);
  work();
}

bool Interaction::waitForFolder(const std::string& text,
                                const std::function<bool(const std::atomic<bool>& giveUp)>& wait) {
  // This path offers no way to give up, so the flag stays false and `wait` runs to its end.
  const std::atomic<bool> never{false};
  bool had = false;
  if (!isGuiThread()) {
    progress(text);
    had = wait(never);
    if (had) progress("Procesando…");  // the work goes on: the wait is over
    return had;
  }
  // Without a QApplication there are no widgets to show the text, so it goes to stderr.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) std::fprintf(stderr, "%s\n", text.c_str());
  // On the GUI thread the wait runs as work does, so that the windows keep repainting.
  runWork(ownerFor(nullptr), [&] {
    progress(text);
    had = wait(never);
  }, {});
  return had;
}

void Interaction::openHelp(const std::string& helpFile) {
  namespace fs = std::filesystem;
  std::string name = helpFile;
  // Backslashes become slashes, so a path such as "Ayuda\Main.HLP" splits into folders on any
  // system; the extension is then lowercased to ".hlp" for the comparison.
  std::replace(name.begin(), name.end(), '\\', '/');
  const fs::path file(name);
  std::error_code ec;
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  fs::path found;
  // A file that is not ".hlp" and exists opens as named. A ".hlp" or missing file falls through to
  // the siblings. Passing `ec` makes file-system errors count as "not found" instead of throwing.
  if (ext != ".hlp" && fs::is_regular_file(file, ec)) {
    found = file;
  } else {
    // The order sets the preference: .html, then .htm, then .pdf; the uppercase forms serve
    // case-sensitive file systems.
    for (const char* e : {".html", ".htm", ".pdf", ".HTML", ".HTM", ".PDF"}) {
      fs::path candidate = file;
      candidate.replace_extension(e);
      if (fs::is_regular_file(candidate, ec)) {
        found = candidate;
        break;
      }
    }
  }
  if (found.empty()) {
    message("La ayuda no está disponible: no se encontró una copia legible (.html o .pdf) de " + helpFile + ".");
    return;
  }
  if (!openDocument(found.string())) message("No se pudo abrir la ayuda " + found.string() + ".");
}

Interaction& current() {
  // Constructed on the first call to current(), whether or not an interaction is installed.
  static QtInteraction qt;
  Interaction* i = installed();
  return i ? *i : qt;
}

// Saving the previous pointer lets nested scopes restore each other in reverse order.
InteractionScope::InteractionScope(Interaction& interaction) : previous_(installed()) {
  installed() = &interaction;
}

InteractionScope::~InteractionScope() { installed() = previous_; }

void message(const std::string& text) {
  onGuiVoid([&] { current().message(text); });
}
void validation(const std::string& text, const std::string& caption) {
  onGuiVoid([&] { current().validation(text, caption); });
}
bool confirmOverwrite(const std::string& path) {
  return onGui([&] { return current().confirmOverwrite(path); });
}
Answer question(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) {
  return onGui([&] { return current().question(text, caption, buttons, icon); });
}
void error(const std::string& text, QWidget* owner) {
  onGuiVoid([&] { current().error(text, owner); });
}
std::string browseFolder(const std::string& title, const std::string& start) {
  return onGui([&] { return current().browseFolder(title, start); });
}
std::string openFile(const std::string& caption, const std::string& filter, const std::string& folder) {
  // Open dialogs carry no proposed name or default extension.
  return onGui([&] { return current().openFile({caption, filter, folder, {}, {}}); });
}
std::string saveFile(const std::string& caption, const std::string& filter, const std::string& folder,
                     const std::string& fileName, const std::string& defaultExt) {
  return onGui([&] { return current().saveFile({caption, filter, folder, fileName, defaultExt}); });
}
std::string pickFile(int kind, const std::string& mask, const std::string& startFolder,
                     const std::vector<std::string>& offeredFolders) {
  return onGui([&] { return current().pickFile({kind, mask, startFolder, offeredFolders}); });
}
void openHelp(const std::string& helpFile) {
  onGuiVoid([&] { current().openHelp(helpFile); });
}

std::string documentsFolder() {
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // The documents location may be empty or not exist yet; the home folder is the fallback.
  if (!docs.isEmpty() && QDir(docs).exists()) return docs.toStdString();
  return QDir::homePath().toStdString();
}

bool guard(QWidget* owner, const std::function<void()>& work) {
  std::string text;
  try {
    // The scope sits inside the try, so it is popped before the error box; the box gets `owner`
    // explicitly instead.
    OwnerScope scope(owner);
    work();
    return true;
  } catch (const ScriptError&) {
    restoreNormalCursor();
    // The cursor is restored before rethrowing, so the test sees the ScriptError with a normal
    // cursor.
    throw;
  } catch (const base::FolderWaitGivenUp&) {
    // The user gave up waiting for the working folder: nothing was done, nothing to report.
    restoreNormalCursor();
    return false;
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
    text = "Unknown error.";
  }
  // A std::exception whose what() is empty also gets "Unknown error."
  if (text.empty()) text = "Unknown error.";
  restoreNormalCursor();
  try {
    ui::error(text, owner);
  } catch (const ScriptError&) {
    // A scripted interaction that did not expect the error box must still reach the test.
    throw;
  } catch (...) {
    // The error box itself failed; there is nobody left to tell, and the slot must not throw.
  }
  return false;
}

namespace {

// Touched on the GUI thread only.
std::vector<QPointer<QWidget>>& ownerStack() {
  // A QPointer turns null when its widget is destroyed. ownerFor skips such entries, and
  // OwnerScope still pops them.
  static std::vector<QPointer<QWidget>> stack;
  return stack;
}

// Null counts as not on the screen.
bool onScreen(const QWidget* w) { return w && w->isVisible() && !w->isMinimized(); }

// The first window from `w` up its owners that is on the screen.
QWidget* shownOwner(QWidget* w) {
  // Climbs from window to owning window. For example, a minimised dialog whose parent is a visible
  // main window yields the main window.
  for (w = w ? w->window() : nullptr; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
    if (onScreen(w)) return w;
  return nullptr;
}

}  // namespace

OwnerScope::OwnerScope(QWidget* window) {
  // `pushed_` records the push, so the destructor pops only an entry this scope added.
  if (!window || !haveGuiApp() || !isGuiThread()) return;
  ownerStack().emplace_back(window);
  pushed_ = true;
}

OwnerScope::~OwnerScope() {
  if (pushed_) ownerStack().pop_back();
}

QWidget* ownerFor(QWidget* named) {
  // Without a QApplication, or off the GUI thread, no widget state is consulted and `named` comes
  // back unchanged.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !isGuiThread()) return named;
  if (QWidget* w = shownOwner(named)) return w;
  auto& stack = ownerStack();
  // Walks from the innermost scope outwards.
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    if (!*it) continue;
    // A minimised window (waiting for a pick) and the hidden ones hand over to their openers.
    if (QWidget* w = shownOwner(it->data())) return w;
  }
  if (QWidget* modal = QApplication::activeModalWidget(); onScreen(modal) && !modal->inherits("ui::ProgressDialog"))
    return modal;
  if (QWidget* active = QApplication::activeWindow(); onScreen(active) && !active->inherits("ui::ProgressDialog"))
    return active;
  // Nothing on the screen to own it (a form built but not shown yet, in tests): the named one.
  return named;
}

// `set_` decides once whether this object owns an override cursor; the destructor restores only in
// that case.
BusyCursor::BusyCursor() : set_(haveGuiApp() && isGuiThread()) {
  if (set_) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyCursor::~BusyCursor() {
  // The guard may already have put the cursor back after a failure.
  if (set_ && QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

void progress(const std::string& text, long long done, long long total) {
  // The sink is copied under the lock and called outside it. A sink that runs long or calls
  // progress() again then cannot block ProgressScope or deadlock on this non-recursive mutex.
  ProgressSink sink;
  {
    std::lock_guard<std::mutex> lock(progressMutex());
    sink = progressSink();
  }
  if (sink) sink(text, done, total);
}

ProgressScope::ProgressScope(ProgressSink sink) {
  std::lock_guard<std::mutex> lock(progressMutex());
  // The old sink is moved into `previous_`, and the destructor moves it back.
  previous_ = std::move(progressSink());
  progressSink() = std::move(sink);
}

ProgressScope::~ProgressScope() {
  std::lock_guard<std::mutex> lock(progressMutex());
  progressSink() = std::move(previous_);
}

}  // namespace ui
