// Holds on a working folder: the program's own holds share one lock, another program is kept out
// until the holder lets go or dies, a wait can be given up, and a folder whose lock cannot be had
// is refused with the cause, never held by nothing. The other program is folder_hold_peer
// (platform/base/testing).
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/error_text.hpp"
#include "platform/base/folder_hold.hpp"
#include "platform/base/testing/other_program.hpp"
#include "platform/base/testing/tempdir.hpp"

namespace {

namespace fs = std::filesystem;
using base::FolderHold;
using testsupport::TempDir;

const std::string kPeer = std::string(SUITE_BINARY_DIR) + "/tests/folder_hold_peer";

// A test that goes wrong ends by this alarm instead of hanging (a hold waiting for ever).
struct Deadline {
  Deadline() { ::alarm(120); }
  ~Deadline() { ::alarm(0); }
};

// The peer program: "try" or "hold" on a folder.
struct Peer : testsupport::OtherProgram {
  Peer(const std::string& mode, const fs::path& folder) : OtherProgram(kPeer, {mode, folder.string()}) {}
  void letGo() { EXPECT_TRUE(send("")); }
};

// The lock file of a folder, as the holds name it.
fs::path lockFileOf(const fs::path& folder) { return folder / base::kFolderLockName; }

// Where the holds of an earlier build kept a folder's lock: a file in /tmp named after the folder.
fs::path oldLockFileOf(const fs::path& folder) {
  struct stat st {};
  EXPECT_EQ(::stat(folder.c_str(), &st), 0);
  char name[96];
  std::snprintf(name, sizeof name, "/tmp/.hydrosuite-folder-%llx-%llx.lock", (unsigned long long)st.st_dev,
                (unsigned long long)st.st_ino);
  return name;
}

// Whether another program could hold the folder at once.
bool anotherProgramCanHold(const fs::path& folder) {
  Peer peer("try", folder);
  const int code = peer.exitCode();
  EXPECT_TRUE(code == 0 || code == 3) << code;
  return code == 0;
}

// The names in a folder.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FolderHold, TakenAgainByTheSameProgramWithoutWaiting) {
  Deadline deadline;
  TempDir t;
  fs::create_directories(t / "sub");
  fs::create_symlink(t.path(), t / "link");
  {
    FolderHold first(t.path());
    ASSERT_TRUE(first.holding());
    EXPECT_TRUE(fs::is_regular_file(lockFileOf(t.path())));
    EXPECT_FALSE(anotherProgramCanHold(t.path()));
    // Other spellings of the folder, on this thread and on another one, while the first holds it.
    FolderHold slash(t.folder(), FolderHold::Wait::No);
    FolderHold dotted(t / "sub" / "..", FolderHold::Wait::No);
    FolderHold linked(t / "link", FolderHold::Wait::No);
    EXPECT_TRUE(slash.holding());
    EXPECT_TRUE(dotted.holding());
    EXPECT_TRUE(linked.holding());
    bool fromThread = false;
    std::thread([&] { fromThread = FolderHold(t.path(), FolderHold::Wait::No).holding(); }).join();
    EXPECT_TRUE(fromThread);
    // Another folder is another hold.
    EXPECT_TRUE(anotherProgramCanHold(t / "sub"));
  }
  EXPECT_TRUE(anotherProgramCanHold(t.path()));
  EXPECT_FALSE(fs::exists(lockFileOf(t.path())));  // nothing left behind
  EXPECT_FALSE(fs::exists(oldLockFileOf(t.path())));
  // A folder that does not exist holds nothing, and never throws.
  EXPECT_FALSE(FolderHold(t / "missing").holding());
  EXPECT_FALSE(FolderHold("").holding());
}

// What the waiter was told (a waiter is a plain function), and how it behaves.
std::vector<std::string> waitedFor;
Peer* heldBy = nullptr;
bool giveUpAtOnce = false;
bool giveUpMeanwhile = false;

bool waiterForTests(const std::string& folder, const base::FolderWait& wait) {
  waitedFor.push_back(folder);
  if (giveUpAtOnce) {
    const std::atomic<bool> given{true};
    return wait(given);
  }
  if (giveUpMeanwhile) {
    // The user gives up while the wait is under way: the wait ends within moments.
    std::atomic<bool> given{false};
    std::thread user([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      given.store(true);
    });
    const bool had = wait(given);
    user.join();
    return had;
  }
  if (heldBy) heldBy->letGo();
  const std::atomic<bool> never{false};
  return wait(never);
}

struct WaiterScope {
  WaiterScope() {
    waitedFor.clear();
    base::setFolderWaiter(&waiterForTests);
  }
  ~WaiterScope() {
    base::setFolderWaiter(nullptr);
    heldBy = nullptr;
    giveUpAtOnce = giveUpMeanwhile = false;
  }
};

// A folder another program holds.
class HeldByAnotherProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(peer.line(), "held");
    EXPECT_FALSE(FolderHold(t.path(), FolderHold::Wait::No).holding());
  }
  Deadline deadline;
  TempDir t;
  Peer peer{"hold", t.path()};
};

TEST_F(HeldByAnotherProgram, AHoldWaitsUntilTheHolderLetsGo) {
  {
    WaiterScope waiter;
    heldBy = &peer;
    // The waiter is called only because the peer holds the folder; it lets the peer go, and the
    // hold is had once the peer has ended.
    FolderHold hold(t.folder());
    EXPECT_TRUE(hold.holding());
    EXPECT_EQ(waitedFor, std::vector<std::string>{t.folder()});
    EXPECT_FALSE(anotherProgramCanHold(t.path()));
  }
  EXPECT_EQ(peer.exitCode(), 0);
  // Free now: no wait at all.
  WaiterScope waiter;
  EXPECT_TRUE(FolderHold(t.path()).holding());
  EXPECT_TRUE(waitedFor.empty());
}

// Given up, at once or while waiting: nothing is held, nothing in the folder changes, the other
// program keeps the folder, and a later hold is had once it lets go.
TEST_F(HeldByAnotherProgram, AWaitGivenUpHoldsNothingAndChangesNothing) {
  const std::vector<std::string> before = namesIn(t.path());
  for (bool atOnce : {true, false}) {
    SCOPED_TRACE(atOnce ? "given up at once" : "given up while waiting");
    WaiterScope waiter;
    giveUpAtOnce = atOnce;
    giveUpMeanwhile = !atOnce;
    const auto start = std::chrono::steady_clock::now();
    bool givenUp = false;
    try {
      FolderHold hold(t.path());
      ADD_FAILURE() << "held a folder another program holds";
    } catch (const base::FolderWaitGivenUp& e) {
      givenUp = true;
      EXPECT_EQ(e.folder(), t.path().string());
    }
    EXPECT_TRUE(givenUp);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(waitedFor.size(), 1u);
    EXPECT_EQ(namesIn(t.path()), before);
    EXPECT_FALSE(anotherProgramCanHold(t.path()));
  }
  // The hold given up on another thread of this program leaves nothing that keeps it out later.
  peer.letGo();
  EXPECT_EQ(peer.exitCode(), 0);
  EXPECT_TRUE(FolderHold(t.path(), FolderHold::Wait::No).holding());
}

TEST_F(HeldByAnotherProgram, LetGoWhenTheHolderIsKilled) {
  peer.kill();
  EXPECT_EQ(peer.exitCode(), -1);
  EXPECT_TRUE(fs::exists(lockFileOf(t.path())));  // the dead holder's, unlocked
  EXPECT_TRUE(FolderHold(t.path(), FolderHold::Wait::No).holding());
  EXPECT_FALSE(fs::exists(lockFileOf(t.path())));  // gone with the next hold
}

// Things another local user can put at a path: each makes the object, given the path and a
// folder of the test to point into.
struct Planted {
  const char* what;
  std::function<void(const fs::path& at, const fs::path& aside)> make;
  const char* named;  // how a refusal names it
};

// A file no program may write: its bytes and that it still is there tell.
const char* const kVictimText = "not to be touched";

const std::vector<Planted>& plantedObjects() {
  static const std::vector<Planted> objects{
      {"a symbolic link to a file",
       [](const fs::path& at, const fs::path& aside) {
         testsupport::writeAll(aside / "victim", kVictimText);
         fs::create_symlink(aside / "victim", at);
       },
       "un enlace simbólico llamado"},
      {"a dangling symbolic link", [](const fs::path& at, const fs::path& aside) { fs::create_symlink(aside / "made", at); },
       "un enlace simbólico llamado"},
      {"a directory", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }, "una carpeta llamada"},
      {"a FIFO", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); },
       "una tubería (FIFO) llamada"},
      {"a socket",
       [](const fs::path& at, const fs::path&) {
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         ASSERT_LT(at.string().size(), sizeof addr.sun_path);
         std::strcpy(addr.sun_path, at.c_str());
         ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
         ::close(s);
       },
       "un socket llamado"},
      {"another user's file that only that user may open",
       [](const fs::path& at, const fs::path&) {
         testsupport::writeAll(at, "");
         ::chmod(at.c_str(), 0600);
         if (::geteuid() == 0) {
           EXPECT_EQ(::chown(at.c_str(), 65534, 65534), 0);
         }
       },
       nullptr},
  };
  return objects;
}

// What a planted object left: still there as it was, nothing written through it.
void expectUntouched(const Planted& p, const fs::path& at, const fs::path& aside) {
  std::error_code ec;
  EXPECT_TRUE(fs::exists(fs::symlink_status(at, ec))) << p.what << " was removed";
  if (fs::exists(aside / "victim")) {
    EXPECT_EQ(testsupport::readAll(aside / "victim"), kVictimText);
  }
  EXPECT_FALSE(fs::exists(aside / "made")) << "a file was made through " << p.what;
}

// An object at the place where an earlier build kept the lock changes nothing: two programs on
// the folder still keep each other out, and the object stays as it was.
TEST(FolderHold, AnObjectWhereTheLockUsedToBeKeepsNoProgramFromHolding) {
  Deadline deadline;
  for (const Planted& p : plantedObjects()) {
    SCOPED_TRACE(p.what);
    TempDir t, aside;
    const fs::path old = oldLockFileOf(t.path());
    std::error_code ec;
    fs::remove_all(old, ec);
    p.make(old, aside.path());
    {
      Peer holder("hold", t.path());
      ASSERT_EQ(holder.line(), "held");
      EXPECT_FALSE(FolderHold(t.path(), FolderHold::Wait::No).holding());
      EXPECT_FALSE(anotherProgramCanHold(t.path()));
      holder.letGo();
      EXPECT_EQ(holder.exitCode(), 0);
    }
    {
      FolderHold mine(t.path(), FolderHold::Wait::No);
      EXPECT_TRUE(mine.holding());
      EXPECT_FALSE(anotherProgramCanHold(t.path()));
    }
    expectUntouched(p, old, aside.path());
    fs::remove_all(old, ec);
  }
}

// An object at the lock file's own name in the folder: the folder is refused, with a message
// naming the folder and what is there, by this program and another alike; nothing is written,
// removed or waited on through it.
TEST(FolderHold, AnObjectAtTheLockFilesNameRefusesTheFolderWithItsCause) {
  Deadline deadline;
  for (const Planted& p : plantedObjects()) {
    SCOPED_TRACE(p.what);
    TempDir t, aside;
    const fs::path at = lockFileOf(t.path());
    p.make(at, aside.path());
    const bool othersFile = std::string(p.what).starts_with("another user");
    if (othersFile) {
      // As its owner (or the superuser) sees it, it is a lock file like any, left by a holder
      // that let go: held as usual.
      EXPECT_TRUE(FolderHold(t.path(), FolderHold::Wait::No).holding());
      continue;  // how another user fares: AnotherUsersLockFile below
    }
    std::string message;
    try {
      FolderHold hold(t.path());
      ADD_FAILURE() << "held with " << p.what << " at the lock file's name";
    } catch (const base::FolderHoldError& e) {
      message = e.what();
    }
    EXPECT_NE(message.find("No se puede reservar la carpeta de trabajo " + t.path().string()), std::string::npos)
        << message;
    EXPECT_NE(message.find(std::string(p.named) + " \"" + base::kFolderLockName + "\""), std::string::npos) << message;
    Peer other("try", t.path());
    EXPECT_EQ(other.line(), "refused: " + message);
    EXPECT_EQ(other.exitCode(), 4);
    expectUntouched(p, at, aside.path());
  }
}

// A copy of the peer program and of the project's library it loads, in a folder of the test's own
// that every user may read: a program run as another user cannot reach the build folder when the
// project lies in a folder only its owner may enter (a home folder of mode 0700).
struct PeerCopy {
  TempDir dir{"folder_hold_peer_"};
  fs::path program = dir / "folder_hold_peer";
  PeerCopy() {
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    fs::copy_file(kPeer, program);
    fs::copy_file(SUITE_PEER_LIBRARY, dir / fs::path(SUITE_PEER_LIBRARY).filename());
  }
  // Runs the copy as user and group 65534 (nobody) with `args`; the library is found beside it.
  // The sanitizers' suppressions (a file in the project) are left out: the peer frees what it takes.
  std::unique_ptr<testsupport::OtherProgram> runAsNobody(const std::vector<std::string>& args) const {
    std::vector<std::string> all{"--reuid=65534", "--regid=65534", "--clear-groups", program.string()};
    all.insert(all.end(), args.begin(), args.end());
    return std::make_unique<testsupport::OtherProgram>(
        "/usr/bin/setpriv", all, std::vector<std::string>{"LD_LIBRARY_PATH=" + dir.path().string(), "LSAN_OPTIONS="});
  }
  // Why user 65534 cannot run the copy at all (the temporary folder may be closed to it), or "".
  std::string whyNobodyCannotRun() const {
    TempDir free;
    fs::permissions(free.path(), fs::perms::all);
    auto probe = runAsNobody({"try", free.path().string()});
    const std::string line = probe->line();
    const int code = probe->exitCode();
    if (code == 0) return {};
    return "user 65534 cannot run a copy of the peer from " + dir.path().string() + " (exit " + std::to_string(code) +
           (line.empty() ? "" : ": " + line) + ")";
  }
};

// A folder whose path cannot be followed is refused for what is wrong with the path, in Spanish,
// by this program and another alike: never as an object at the lock file's name, which nothing
// reached, and never in the system's English words. The last case needs the superuser (to run the
// other program as another user) and is passed over without it.
TEST(FolderHold, AFolderWhosePathCannotBeFollowedIsRefusedWithItsCause) {
  Deadline deadline;
  struct Case {
    const char* what;
    std::function<fs::path(const fs::path& t)> make;  // the folder to hold, made in `t`
    int error;                                        // what the system says when it is opened
    const char* cause;
    bool asAnotherUser = false;
  };
  const bool canSwitchUser = ::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) == 0;
  const std::vector<Case> cases{
      {"a loop of symbolic links",
       [](const fs::path& t) {
         fs::create_directory_symlink("b", t / "a");
         fs::create_directory_symlink("a", t / "b");
         return t / "a";
       },
       ELOOP, "su ruta no se puede seguir, porque sus enlaces simbólicos forman un ciclo"},
      {"a folder beyond a loop of symbolic links",
       [](const fs::path& t) {
         fs::create_directory_symlink("b", t / "a");
         fs::create_directory_symlink("a", t / "b");
         return t / "a" / "datos";
       },
       ELOOP, "su ruta no se puede seguir, porque sus enlaces simbólicos forman un ciclo"},
      {"a name longer than the system allows", [](const fs::path& t) { return t / std::string(300, 'n'); },
       ENAMETOOLONG, "uno de los nombres de la ruta, es más larga de lo que admite el sistema"},
      {"a path longer than the system allows",
       [](const fs::path& t) {
         fs::path p = t;
         while (p.string().size() <= 4200) p /= "carpeta";
         return p;
       },
       ENAMETOOLONG, "su ruta, o uno de los nombres de la ruta, es más larga de lo que admite el sistema"},
      {"a folder inside one this user may not enter",
       [](const fs::path& t) {
         fs::create_directories(t / "cerrada" / "datos");
         fs::permissions(t, fs::perms::all);
         fs::permissions(t / "cerrada", fs::perms::owner_all);
         return t / "cerrada" / "datos";
       },
       EACCES, "no tiene permiso para entrar en ella o en una de las carpetas que la contienen", true},
  };
  std::optional<PeerCopy> peerCopy;
  std::string cannotSwitch;
  if (canSwitchUser) {
    peerCopy.emplace();
    cannotSwitch = peerCopy->whyNobodyCannotRun();
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.asAnotherUser && (!canSwitchUser || !cannotSwitch.empty())) {
      if (!cannotSwitch.empty()) std::printf("passed over: %s: %s\n", c.what, cannotSwitch.c_str());
      continue;
    }
    TempDir t;
    const fs::path folder = c.make(t.path());
    std::string message;
    if (c.asAnotherUser) {
      auto other = peerCopy->runAsNobody({"try", folder.string()});
      const std::string line = other->line();
      EXPECT_EQ(other->exitCode(), 4) << line;
      ASSERT_TRUE(line.starts_with("refused: ")) << line;
      message = line.substr(9);
    } else {
      try {
        FolderHold hold(folder);
        ADD_FAILURE() << "held";
      } catch (const base::FolderHoldError& e) {
        message = e.what();
      }
      Peer other("try", folder);
      EXPECT_EQ(other.line(), "refused: " + message);
      EXPECT_EQ(other.exitCode(), 4);
    }
    EXPECT_TRUE(message.starts_with("No se puede reservar la carpeta de trabajo " + folder.string() +
                                    " para que ningún otro programa trabaje en ella a la vez: "))
        << message;
    EXPECT_NE(message.find(c.cause), std::string::npos) << message;
    EXPECT_EQ(message.find("llamado"), std::string::npos) << message;  // no object at the lock file's name
    EXPECT_EQ(message.find(base::kFolderLockName), std::string::npos) << message;
    EXPECT_EQ(message.find(std::strerror(c.error)), std::string::npos) << message;
    EXPECT_TRUE(message.ends_with(". No se hizo nada en la carpeta.")) << message;
  }
}

// Every system error a hold may meet is told in Spanish: none ends in the system's English text
// (what the rare ones of the causes above show), and each says something of its own.
TEST(FolderHold, EverySystemErrorIsToldInSpanish) {
  std::vector<std::string> told;
  for (int error = 1; error <= 133; ++error) {
    const std::string text = base::errorText(error);
    SCOPED_TRACE(std::to_string(error) + ": " + text);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find(std::strerror(error)), std::string::npos);
    told.push_back(text);
  }
  std::sort(told.begin(), told.end());
  EXPECT_EQ(std::adjacent_find(told.begin(), told.end()), told.end());
  EXPECT_EQ(base::errorText(ENOSPC), "no queda espacio en el disco");
  EXPECT_EQ(base::errorText(EBADMSG), "error del sistema EBADMSG (número " + std::to_string(EBADMSG) + ")");
}

// Runs `script` under /bin/sh with $1 = `folder`, $2 = the peer program: its first line and exit
// code. The scripts make mounts of their own in a mount namespace of their own (unshare), so
// nothing of this test's mounts is seen outside; 99 when that cannot be done here.
struct Shell : testsupport::OtherProgram {
  Shell(const std::string& script, const fs::path& folder)
      : OtherProgram("/usr/bin/unshare", {"-m", "/bin/sh", "-c", script, "sh", folder.string(), kPeer}) {}
};

bool canMountHere() {
  if (::geteuid() != 0 || ::access("/usr/bin/unshare", X_OK) != 0) return false;
  TempDir t;
  Shell probe("mount -t tmpfs -o size=64k none \"$1\" 2>/dev/null || exit 99; echo mounted", t.path());
  return probe.line() == "mounted" && probe.exitCode() == 0;
}

// A folder where no lock file can be made: refused with the cause, never held by nothing.
TEST(FolderHold, AFolderWhereNoLockCanBeMadeIsRefusedWithItsCause) {
  Deadline deadline;
  if (!canMountHere()) GTEST_SKIP() << "needs the superuser and unshare to mount a small file system";
  struct Case {
    const char* what;
    const char* mount;  // mounts a file system on $1, then runs the peer on it
    const char* cause;
  };
  const std::vector<Case> cases{
      {"a read-only folder", "mount -t tmpfs -o ro,size=64k none \"$1\" || exit 99; exec \"$2\" try \"$1\"",
       "la carpeta es de solo lectura"},
      {"a folder out of inodes",
       "mount -t tmpfs -o size=64k,nr_inodes=2 none \"$1\" || exit 99; : > \"$1/data\"; exec \"$2\" try \"$1\"",
       "el disco de la carpeta está lleno"},
      {"a folder out of space (a lock file needs none: held)",
       "mount -t tmpfs -o size=4k none \"$1\" || exit 99; head -c 1M /dev/zero > \"$1/data\" 2>/dev/null; exec \"$2\" try \"$1\"",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    Shell shell(c.mount, t.path());
    const std::string line = shell.line();
    const int code = shell.exitCode();
    if (!c.cause) {
      EXPECT_EQ(code, 0) << line;
      continue;
    }
    EXPECT_EQ(code, 4) << line;
    EXPECT_EQ(line.rfind("refused: No se puede reservar la carpeta de trabajo " + t.path().string(), 0), 0u) << line;
    EXPECT_NE(line.find(c.cause), std::string::npos) << line;
  }
}

// With /tmp read-only or out of inodes, two programs on one folder still keep each other out. The
// other program gets a /tmp of its own; the project's folders that lie under /tmp (a clone there:
// the peer, its library, the folder tested) are mounted back into it first, as they are, so that
// only /tmp's own room is taken away.
TEST(FolderHold, AnUnusableTmpKeepsNoProgramFromHolding) {
  Deadline deadline;
  if (!canMountHere()) GTEST_SKIP() << "needs the superuser and unshare to mount a small file system";
  // A folder beside the peer, outside /tmp where the project lies elsewhere.
  char pattern[] = SUITE_BINARY_DIR "/tests/folder_hold_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path folder = pattern;
  struct Remove {
    fs::path at;
    ~Remove() {
      std::error_code ec;
      fs::remove_all(at, ec);
    }
  } remove{folder};
  // $3 and $4, the source and build folders, are opened before /tmp is covered and mounted back
  // through their descriptors (without canonicalising, which would look them up in the new /tmp).
  const std::string keepBack =
      "exec 3<\"$3\" 4<\"$4\"; "
      "mount -t tmpfs -o size=64k,nr_inodes=64 none /tmp || exit 99; "
      "for k in 3:\"$3\" 4:\"$4\"; do d=${k#*:}; case \"$d\" in /tmp/*) "
      "mkdir -p \"$d\" && mount --bind -c /proc/self/fd/${k%%:*} \"$d\" || exit 98;; esac; done; "
      "exec 3<&- 4<&-; ";
  const struct {
    const char* what;
    const char* unusable;  // takes the room away from the new /tmp
  } tmps[] = {
      {"read-only", "mount -o remount,ro /tmp || exit 99; "},
      {"out of inodes", "i=0; while true 2>/dev/null > /tmp/.lleno$i; do i=$((i+1)); done; "},
  };
  for (const auto& tmp : tmps) {
    SCOPED_TRACE(tmp.what);
    const std::string prefix = keepBack + tmp.unusable + "true 2>/dev/null > /tmp/.prueba && exit 97; exec \"$2\" ";
    auto shell = [&](const std::string& mode) {
      return std::make_unique<testsupport::OtherProgram>(
          "/usr/bin/unshare",
          std::vector<std::string>{"-m", "/bin/sh", "-c", prefix + mode + " \"$1\"", "sh", folder.string(), kPeer,
                                   SUITE_SOURCE_DIR, SUITE_BINARY_DIR});
    };
    {
      FolderHold mine(folder, FolderHold::Wait::No);
      ASSERT_TRUE(mine.holding());
      auto other = shell("try");
      EXPECT_EQ(other->exitCode(), 3);  // it sees this program's hold (97: its /tmp was still usable)
    }
    auto other = shell("hold");
    EXPECT_EQ(other->line(), "held");
    EXPECT_FALSE(FolderHold(folder, FolderHold::Wait::No).holding());
    other->send("");
    EXPECT_EQ(other->exitCode(), 0);
    EXPECT_TRUE(FolderHold(folder, FolderHold::Wait::No).holding());
  }
}

// Another user's lock file that this user may not open: refused with the cause while that user's
// program holds the folder, never run beside it.
TEST(FolderHold, AnotherUsersLockFileThatCannotBeOpenedRefusesTheFolder) {
  Deadline deadline;
  if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "needs the superuser and setpriv to run the other program as another user";
  const PeerCopy peer;
  if (const std::string why = peer.whyNobodyCannotRun(); !why.empty()) GTEST_SKIP() << why;
  TempDir t;
  fs::permissions(t.path(), fs::perms::all);
  // This program (the superuser here) holds the folder; its lock file is its own, 0600.
  FolderHold mine(t.path(), FolderHold::Wait::No);
  ASSERT_TRUE(mine.holding());
  ASSERT_EQ(::chmod(lockFileOf(t.path()).c_str(), 0600), 0);
  auto other = peer.runAsNobody({"try", t.path().string()});
  const std::string line = other->line();
  EXPECT_EQ(other->exitCode(), 4) << line;
  EXPECT_NE(line.find("no tiene permiso para crear o abrir el archivo de bloqueo"), std::string::npos) << line;
}

}  // namespace
