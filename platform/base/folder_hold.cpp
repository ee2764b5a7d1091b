#include "platform/base/folder_hold.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <utility>

namespace base {
namespace {

std::atomic<FolderWaiter> folderWaiter{nullptr};
std::atomic<WorkingFolderSource> folderSource{nullptr};

void waitFor(const std::string& folder, const std::function<void()>& wait) {
  if (FolderWaiter waiter = folderWaiter.load()) waiter(folder, wait);
  else wait();
}

// The lock file of a folder: one name per device and inode, in a folder every program sees alike.
std::string lockFileOf(unsigned long long device, unsigned long long inode) {
  char name[96];
  std::snprintf(name, sizeof name, "/tmp/.hydrosuite-folder-%llx-%llx.lock", device, inode);
  return name;
}

// Opens the lock file, creating it (readable and writable by all, so that another user's program
// can lock it too) when it is missing; -1 when it cannot be had. A link or anything but a plain
// file in its place is refused.
int openLockFile(const std::string& path) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // Another user's file left with fewer permissions: a lock needs no write access.
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
      if (fd < 0 && errno == EEXIST) continue;  // made meanwhile by another program: open that one
      if (fd >= 0) ::fchmod(fd, 0666);          // whatever the umask
    }
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  return -1;
}

// Locks the lock file at `path`: the descriptor, locked, of the file that is at the path once the
// lock is had, or -1 when it cannot be had (Wait::No: another program holds it). A holder removes
// its file as it lets go, so a lock had on a removed file is let go and the file now at the path
// is tried.
int lockAt(const std::string& path, const std::string& folder, FolderHold::Wait wait) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const int fd = openLockFile(path);
    if (fd < 0) return -1;
    bool locked = false;
    int got;
    while ((got = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (got == 0) {
      locked = true;
    } else if (errno == EWOULDBLOCK && wait == FolderHold::Wait::Yes) {
      try {
        waitFor(folder, [&] {
          while (::flock(fd, LOCK_EX) != 0)
            if (errno != EINTR) return;  // the lock cannot be had: the work goes on without
          locked = true;
        });
      } catch (...) {
        ::close(fd);  // a waiter that failed, even after the lock was had: let go again
        throw;
      }
    }
    if (!locked) {
      ::close(fd);
      return -1;
    }
    struct stat mine {}, there {};
    if (::fstat(fd, &mine) == 0 && ::lstat(path.c_str(), &there) == 0 && mine.st_dev == there.st_dev &&
        mine.st_ino == there.st_ino)
      return fd;
    ::close(fd);
  }
  return -1;
}

// The folders this program holds: per folder, the descriptor of its locked lock file and how many
// holds share it, or that a thread of the program is taking its lock.
struct Holds {
  struct Folder {
    int fd = -1;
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
  struct stat st {};
  if (name.empty() || ::stat(name.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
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
    waitFor(name, [&] {
      std::unique_lock<std::mutex> inner(holds.mutex);
      holds.changed.wait(inner, [&] { return state.count > 0 || !state.taking; });
    });
    lock.lock();
  }
  state.taking = true;
  lock.unlock();

  int fd = -1;
  try {
    fd = lockAt(lockFileOf(key.first, key.second), name, wait);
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
    state.fd = fd;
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
    // The lock file goes while it is still locked (lockAt tells the one left behind by a holder
    // that let go from the one at the path); closing lets the folder go.
    ::unlink(lockFileOf(device_, inode_).c_str());
    ::close(state.fd);
    state.fd = -1;
  }
}

}  // namespace base
