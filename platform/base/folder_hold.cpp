#include "platform/base/folder_hold.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/base/error_text.hpp"

namespace base {
namespace {

std::atomic<FolderWaiter> folderWaiter{nullptr};
std::atomic<WorkingFolderSource> folderSource{nullptr};

// How often a waiting hold tries the lock again, and looks whether the wait was given up.
constexpr std::chrono::milliseconds kRetry{40};

bool waitFor(const std::string& folder, const FolderWait& wait) {
  if (FolderWaiter waiter = folderWaiter.load()) return waiter(folder, wait);
  const std::atomic<bool> never{false};
  return wait(never);
}

[[noreturn]] void refuse(const std::string& folder, const std::string& cause) {
  throw FolderHoldError("No se puede reservar la carpeta de trabajo " + folder +
                        " para que ningún otro programa trabaje en ella a la vez: " + cause +
                        ". No se hizo nada en la carpeta.");
}

std::string lockNamed() { return std::string("\"") + kFolderLockName + "\""; }

// What stands at the lock file's name when it is not a plain file.
std::string notAFile(mode_t mode) {
  const char* what = S_ISLNK(mode)    ? "un enlace simbólico llamado"
                     : S_ISDIR(mode)  ? "una carpeta llamada"
                     : S_ISFIFO(mode) ? "una tubería (FIFO) llamada"
                     : S_ISSOCK(mode) ? "un socket llamado"
                                      : "un archivo especial llamado";
  return std::string("en la carpeta hay ") + what + " " + lockNamed() +
         " donde debe ir el archivo de bloqueo; si ningún programa de la suite trabaja en la carpeta, puede borrarse";
}

// Why the folder itself could not be opened or looked at (errno `error`), before any lock file.
std::string folderCause(int error) {
  switch (error) {
    case ELOOP:
      return "su ruta no se puede seguir, porque sus enlaces simbólicos forman un ciclo (o encadenan demasiados enlaces)";
    case ENAMETOOLONG: return "su ruta, o uno de los nombres de la ruta, es más larga de lo que admite el sistema";
    case EACCES:
    case EPERM: return "no tiene permiso para entrar en ella o en una de las carpetas que la contienen";
    default: return "la carpeta no se puede abrir (" + errorText(error) + ")";
  }
}

// The lock file's name kept changing under every try: something makes and removes it without end.
std::string lockKeepsChanging() {
  return "el archivo de bloqueo " + lockNamed() +
         " cambia sin cesar (algún programa lo crea y lo borra una y otra vez); inténtelo de nuevo";
}

// Why a lock file could not be made, opened or locked (errno `error`).
std::string causeOf(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return "no tiene permiso para crear o abrir el archivo de bloqueo " + lockNamed() + " en ella";
    case EROFS: return "la carpeta es de solo lectura";
    case ENOSPC:
    case EDQUOT: return "el disco de la carpeta está lleno (no se puede crear el archivo de bloqueo " + lockNamed() + ")";
    case ENOLCK:
    case EOPNOTSUPP:
    case EINVAL: return "el sistema de archivos de la carpeta no admite bloqueos";
    case ELOOP: return notAFile(S_IFLNK);
    case EISDIR: return notAFile(S_IFDIR);
    default: return "el archivo de bloqueo " + lockNamed() + " no se puede usar (" + errorText(error) + ")";
  }
}

// The folder, open, while a program holds it: its descriptor and its locked lock file's.
struct Open {
  int dir = -1;
  int lock = -1;
};

// Opens the lock file in `dir`, creating it (readable and writable by all who may work in the
// folder) when it is missing. Anything but a plain file at its name is refused, before it is
// opened: no link is followed, no FIFO or device opened.
int openLockFile(int dir, const std::string& folder) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    struct stat there {};
    if (::fstatat(dir, kFolderLockName, &there, AT_SYMLINK_NOFOLLOW) == 0) {
      if (!S_ISREG(there.st_mode)) refuse(folder, notAFile(there.st_mode));
      int fd = ::openat(dir, kFolderLockName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      // Another user's file left with fewer permissions: a lock on a local disk needs no write access.
      if (fd < 0 && errno == EACCES)
        fd = ::openat(dir, kFolderLockName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) {
        if (errno == ENOENT) continue;  // removed meanwhile by its holder
        refuse(folder, causeOf(errno));
      }
      struct stat opened {};
      if (::fstat(fd, &opened) != 0 || opened.st_dev != there.st_dev || opened.st_ino != there.st_ino) {
        ::close(fd);  // replaced between the look and the open: look again
        continue;
      }
      return fd;
    }
    if (errno != ENOENT) refuse(folder, causeOf(errno));
    const int fd = ::openat(dir, kFolderLockName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::fchmod(fd, 0666);  // whatever the umask
      return fd;
    }
    if (errno != EEXIST) refuse(folder, causeOf(errno));
    // Made meanwhile by another program: look at that one.
  }
  refuse(folder, lockKeepsChanging());
}

// One try at the folder's lock: true with `lock` set when it is had, false when another program
// holds it.
bool tryLock(int dir, const std::string& folder, int& lock) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int fd = openLockFile(dir, folder);
    int got;
    while ((got = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (got != 0) {
      const int error = errno;
      ::close(fd);
      if (error == EWOULDBLOCK) return false;
      refuse(folder, causeOf(error));
    }
    // A holder removes its file as it lets go: a lock had on a removed file is let go, and the
    // file now at the name is tried.
    struct stat mine {}, there {};
    if (::fstat(fd, &mine) == 0 && ::fstatat(dir, kFolderLockName, &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        mine.st_dev == there.st_dev && mine.st_ino == there.st_ino) {
      lock = fd;
      return true;
    }
    ::close(fd);
  }
  refuse(folder, lockKeepsChanging());
}

// Locks the folder open as `dir`: its locked lock file, or -1 with Wait::No when another program
// holds it.
int lockFolder(int dir, const std::string& folder, FolderHold::Wait wait) {
  int lock = -1;
  if (tryLock(dir, folder, lock)) return lock;
  if (wait == FolderHold::Wait::No) return -1;
  const bool had = waitFor(folder, [&](const std::atomic<bool>& giveUp) {
    for (;;) {
      if (giveUp.load()) return false;
      if (tryLock(dir, folder, lock)) return true;
      std::this_thread::sleep_for(kRetry);
    }
  });
  if (had && lock >= 0) return lock;
  if (lock >= 0) ::close(lock);  // a waiter that gave up after the lock was had
  throw FolderWaitGivenUp(folder);
}

// The folders this program holds: per folder, its open descriptors and how many holds share
// them, or that a thread of the program is taking its lock.
struct Holds {
  struct Folder {
    Open open;
    int count = 0;
    bool taking = false;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::pair<unsigned long long, unsigned long long>, Folder> folders;  // never erased: references stay

  static Holds& instance() {
    static Holds* holds = new Holds;  // never destroyed: a hold may go late in exit
    return *holds;
  }
};

}  // namespace

void setFolderWaiter(FolderWaiter waiter) { folderWaiter.store(waiter); }

void setWorkingFolderSource(WorkingFolderSource source) { folderSource.store(source); }

std::string workingFolderOfCommands() {
  WorkingFolderSource source = folderSource.load();
  return source ? source() : std::string();
}

FolderHold::FolderHold(const std::filesystem::path& folder, Wait wait) { take(folder, wait); }

FolderHold::FolderHold() {
  const std::string folder = workingFolderOfCommands();
  if (!folder.empty()) take(folder, Wait::Yes);
}

void FolderHold::take(const std::filesystem::path& folder, Wait wait) {
  std::string name = folder.string();
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.empty()) return;
  const int dir = ::open(name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return;  // no folder: nothing to hold
    refuse(name, folderCause(errno));
  }
  struct DirGuard {
    int fd;
    ~DirGuard() {
      if (fd >= 0) ::close(fd);
    }
  } dirGuard{dir};
  struct stat st {};
  if (::fstat(dir, &st) != 0) refuse(name, folderCause(errno));
  const std::pair<unsigned long long, unsigned long long> key{st.st_dev, st.st_ino};

  Holds& holds = Holds::instance();
  std::unique_lock<std::mutex> lock(holds.mutex);
  Holds::Folder& state = holds.folders[key];
  for (;;) {
    if (state.count > 0) {  // the program holds it already
      ++state.count;
      device_ = key.first;
      inode_ = key.second;
      held_ = true;
      return;
    }
    if (!state.taking) break;
    // Another thread of the program is taking it, so another program holds it: wait with that
    // thread, and share its hold (or try again if it did not get one).
    if (wait == Wait::No) return;
    lock.unlock();
    const bool settled = waitFor(name, [&](const std::atomic<bool>& giveUp) {
      std::unique_lock<std::mutex> inner(holds.mutex);
      while (state.count == 0 && state.taking) {
        if (giveUp.load()) return false;
        holds.changed.wait_for(inner, kRetry);
      }
      return true;
    });
    if (!settled) throw FolderWaitGivenUp(name);
    lock.lock();
  }
  state.taking = true;
  lock.unlock();

  int fd = -1;
  try {
    fd = lockFolder(dir, name, wait);
  } catch (...) {
    lock.lock();
    state.taking = false;
    lock.unlock();
    holds.changed.notify_all();
    throw;
  }
  lock.lock();
  state.taking = false;
  if (fd >= 0) {
    state.open = {dir, fd};
    dirGuard.fd = -1;  // kept open while the folder is held
    state.count = 1;
    device_ = key.first;
    inode_ = key.second;
    held_ = true;
  }
  lock.unlock();
  holds.changed.notify_all();
}

FolderHold::~FolderHold() {
  if (!held_) return;
  Holds& holds = Holds::instance();
  std::lock_guard<std::mutex> lock(holds.mutex);
  Holds::Folder& state = holds.folders[{device_, inode_}];
  if (--state.count == 0) {
    // The lock file goes while it is still locked (a taker tells the file left behind by a holder
    // that let go from the one at the name), and only if it is still the one this program locked;
    // closing lets the folder go.
    struct stat mine {}, there {};
    if (::fstat(state.open.lock, &mine) == 0 &&
        ::fstatat(state.open.dir, kFolderLockName, &there, AT_SYMLINK_NOFOLLOW) == 0 && mine.st_dev == there.st_dev &&
        mine.st_ino == there.st_ino)
      ::unlinkat(state.open.dir, kFolderLockName, 0);
    ::close(state.open.lock);
    ::close(state.open.dir);
    state.open = {};
  }
}

}  // namespace base
