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
// The hold is an advisory lock (flock) on a lock file named after the folder's device and inode in
// /tmp, so every spelling of the folder meets on it, as does every program of the suite (whatever
// its TMPDIR or user), and the system lets it go when the holder ends in any way. The lock file
// (empty) is there while the folder is held: the holder removes it as it lets go, and one left by
// a holder that died goes with the next hold. The working folder itself gets nothing.
//
// A hold is the program's, not a thread's: taken again while the program holds the folder, by any
// of its threads (the command's worker, a cleanup on the GUI thread, a background writer), it is
// had at once and counted; the folder is let go when the last hold goes. It is apart from the lock
// that each write takes on its folder for its renames (commitFiles), so a command's own writes never
// wait on it.
//
// When another program holds the folder, the hold waits through the folder waiter: the user
// interface registers one that says so where the command shows its progress
// (platform/ui/command.cpp); by default it just waits. A folder that does not exist, or a lock
// that cannot be had (no /tmp, a file system without locks), holds nothing and the work goes on.
#include <filesystem>
#include <functional>
#include <string>

namespace base {

class FolderHold {
 public:
  enum class Wait { Yes, No };

  // Holds `folder` (a trailing "/" or "\" and other spellings of one folder hold the same);
  // with Wait::No only when no other program holds it (holding() tells).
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

// How a hold waits for another program: it is told the folder (as the caller named it) and calls
// `wait`, which returns once the folder is had (on whichever thread the waiter runs it). One
// waiter per process; nullptr puts back the default, which calls `wait` at once.
using FolderWaiter = void (*)(const std::string& folder, const std::function<void()>& wait);
void setFolderWaiter(FolderWaiter waiter);

// The working folder of the program's commands, as the program's GIS engine knows it
// (platform/gis/engine.cpp registers it); "" when none is registered.
using WorkingFolderSource = std::string (*)();
void setWorkingFolderSource(WorkingFolderSource source);
std::string workingFolderOfCommands();

}  // namespace base
