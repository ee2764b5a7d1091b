#pragma once
// One command at a time in a working folder. The programs' commands use fixed temporary names
// ("~$~...") in their working folder and end by deleting "~$~*" there, so two programs running
// commands on one folder would read or delete each other's temporaries. A command therefore holds
// its working folder for its whole run (ui::Command), and so do the GIS engine's module runs and
// every cleanup of "~$~*" (gisattr::DeleteTmp), which covers the writes and deletions made outside
// a command (a cleanup on "Cerrar", a tool running one module).
//
//   base::FolderHold hold(folder);   // waits while another program holds the folder
//   ... write and delete the temporaries ...
//                                    // let go with the object
//
// The hold is an advisory lock (flock) on a lock file in the folder itself, ".hydrosuite-carpeta.lock"
// (kFolderLockName): every spelling of the folder, every program of the suite and every user meet on
// it, and so do two machines working in one network folder (their file system carries the lock);
// nothing outside the folder can undo it, and whoever can run a command in the folder can make it.
// The system lets the lock go when the holder ends in any way. The lock file (empty) is there
// while the folder is held: the holder removes it as it lets go, and one left by a holder that
// died goes with the next hold. Cleanups pass over it (its name begins with a dot).
//
// A hold is the program's, not a thread's: taken again while the program holds the folder, by any
// of its threads (the command's worker, a cleanup on the GUI thread, a background writer), it is
// had at once and counted; the folder is let go when the last hold goes. It is apart from the lock
// that each write takes on its folder for its renames (commitFiles, a lock on the folder itself),
// so a command's own writes never wait on it.
//
// When another program holds the folder, the hold waits through the folder waiter: the user
// interface registers one that says so where the command shows its progress, with a "Cancelar"
// that gives the wait up (platform/ui/command.cpp); by default it just waits. A wait given up
// throws FolderWaitGivenUp: nothing was done in the folder.
//
// A folder that does not exist holds nothing (the work fails on its own). Where the lock cannot be
// had (a path that cannot be followed, such as a loop of symbolic links or a name too long,
// something that is not a plain file at the lock file's name, a folder that cannot be written, a
// full disk, a file system without locks), the hold throws FolderHoldError with a message naming
// the cause in Spanish: the work never runs unheld. Nothing at that name is followed, opened
// for reading data, or waited on.
#include <atomic>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace base {

// The name of a held folder's lock file.
inline constexpr const char* kFolderLockName = ".hydrosuite-carpeta.lock";

// The folder cannot be held: what() is the message for the user, in Spanish, naming the folder and
// the cause.
class FolderHoldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The user gave up waiting for another program's command in the folder. Not a std::exception: it
// is no failure, and handlers that report failures let it through (ui::guard shows nothing).
class FolderWaitGivenUp {
 public:
  explicit FolderWaitGivenUp(std::string folder) : folder_(std::move(folder)) {}
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
};

class FolderHold {
 public:
  enum class Wait { Yes, No };

  // Holds `folder` (a trailing "/" or "\" and other spellings of one folder hold the same);
  // with Wait::No only when no other program holds it (holding() tells). Throws FolderHoldError
  // when the lock cannot be had at all, FolderWaitGivenUp when the wait was given up.
  explicit FolderHold(const std::filesystem::path& folder, Wait wait = Wait::Yes);
  // Holds the working folder of the program's commands (workingFolderOfCommands), if any.
  FolderHold();
  ~FolderHold();
  FolderHold(const FolderHold&) = delete;
  FolderHold& operator=(const FolderHold&) = delete;

  // Whether this object holds a folder.
  bool holding() const { return held_; }

 private:
  void take(const std::filesystem::path& folder, Wait wait);
  unsigned long long device_ = 0, inode_ = 0;
  bool held_ = false;
};

// How a hold waits for another program: the waiter is told the folder (as the caller named it) and
// calls `wait`, which returns true once the folder is had, or false soon after `giveUp` becomes
// true (the folder is then not had). The waiter returns what `wait` returned; it may run `wait` on
// any thread. One waiter per process; nullptr puts back the default, which waits to the end.
using FolderWait = std::function<bool(const std::atomic<bool>& giveUp)>;
using FolderWaiter = bool (*)(const std::string& folder, const FolderWait& wait);
void setFolderWaiter(FolderWaiter waiter);

// The working folder of the program's commands, as the program's GIS engine knows it
// (platform/gis/engine.cpp registers it); "" when none is registered.
using WorkingFolderSource = std::string (*)();
void setWorkingFolderSource(WorkingFolderSource source);
std::string workingFolderOfCommands();

}  // namespace base
