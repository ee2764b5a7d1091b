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

  int fd = openLockFile(lockFileOf(key.first, key.second));
  bool locked = false;
  auto taken = [&] {
    lock.lock();
    state.taking = false;
    if (locked) {
      state.fd = fd;
      state.count = 1;
      device_ = key.first;
      inode_ = key.second;
      held_ = true;
    } else if (fd >= 0) {
      ::close(fd);
    }
    lock.unlock();
    holds.changed.notify_all();
  };
  try {
    if (fd >= 0) {
      int got;
      while ((got = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
      }
      if (got == 0) {
        locked = true;
      } else if (errno == EWOULDBLOCK && wait == Wait::Yes) {
        waitFor(name, [&] {
          while (::flock(fd, LOCK_EX) != 0)
            if (errno != EINTR) return;  // the lock cannot be had: the work goes on without
          locked = true;
        });
      }
    }
  } catch (...) {
    locked = false;  // a waiter that failed after the lock was had: let it go again
    taken();
    throw;
  }
  taken();
}

FolderHold::~FolderHold() {
  if (!held_) return;
  Holds& holds = Holds::instance();
  std::lock_guard<std::mutex> lock(holds.mutex);
  Holds::Folder& state = holds.folders[{device_, inode_}];
  if (--state.count == 0) {
    ::close(state.fd);  // lets the folder go
    state.fd = -1;
  }
}

}  // namespace base
