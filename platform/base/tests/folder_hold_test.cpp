// Holds on a working folder: the program's own holds share one lock, another program is kept out
// until the holder lets go or dies. The other program is folder_hold_peer (platform/base/testing).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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
fs::path lockFileOf(const fs::path& folder) {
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

TEST(FolderHold, TakenAgainByTheSameProgramWithoutWaiting) {
  Deadline deadline;
  TempDir t;
  fs::create_directories(t / "sub");
  fs::create_symlink(t.path(), t / "link");
  {
    FolderHold first(t.path());
    ASSERT_TRUE(first.holding());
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
  // A folder that does not exist holds nothing, and never throws.
  EXPECT_FALSE(FolderHold(t / "missing").holding());
  EXPECT_FALSE(FolderHold("").holding());
}

// What the waiter was told (a waiter is a plain function).
std::vector<std::string> waitedFor;
Peer* heldBy = nullptr;

void letThePeerGoAndWait(const std::string& folder, const std::function<void()>& wait) {
  waitedFor.push_back(folder);
  if (heldBy) heldBy->letGo();
  wait();
}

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
  waitedFor.clear();
  heldBy = &peer;
  base::setFolderWaiter(&letThePeerGoAndWait);
  {
    // The waiter is called only because the peer holds the folder; it lets the peer go, and the
    // hold is had once the peer has ended.
    FolderHold hold(t.folder());
    base::setFolderWaiter(nullptr);
    heldBy = nullptr;
    EXPECT_TRUE(hold.holding());
    EXPECT_EQ(waitedFor, std::vector<std::string>{t.folder()});
    EXPECT_FALSE(anotherProgramCanHold(t.path()));
  }
  EXPECT_EQ(peer.exitCode(), 0);
  // Free now: no wait at all.
  waitedFor.clear();
  base::setFolderWaiter(&letThePeerGoAndWait);
  EXPECT_TRUE(FolderHold(t.path()).holding());
  base::setFolderWaiter(nullptr);
  EXPECT_TRUE(waitedFor.empty());
}

TEST_F(HeldByAnotherProgram, LetGoWhenTheHolderIsKilled) {
  peer.kill();
  EXPECT_EQ(peer.exitCode(), -1);
  EXPECT_TRUE(fs::exists(lockFileOf(t.path())));  // the dead holder's, unlocked
  EXPECT_TRUE(FolderHold(t.path(), FolderHold::Wait::No).holding());
  EXPECT_FALSE(fs::exists(lockFileOf(t.path())));  // gone with the next hold
}

}  // namespace
