// Commits of written files: all or nothing, serialized per folder, and a journal of what was placed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/files.hpp"
#include "platform/base/testing/tempdir.hpp"

namespace {

namespace fs = std::filesystem;

using testsupport::readAll;
using testsupport::TempDir;
using testsupport::writeAll;

TEST(CommitFiles, AllFilesMoveOrNone) {
  TempDir t;
  writeAll(t / "v.avl", "old values");
  writeAll(t / "v.adc", "old documentation");
  // A folder in the place of the second file makes its rename fail after the first succeeded.
  fs::create_directories(t / "w.adc" / "inside");
  writeAll(t / "w.avl", "old values");
  const fs::path a = base::writeTemporaryBeside(t / "w.avl", "new values");
  const fs::path b = base::writeTemporaryBeside(t / "w.adc", "new documentation");
  EXPECT_THROW(base::commitFiles({{a, t / "w.avl"}, {b, t / "w.adc"}}), std::runtime_error);
  EXPECT_EQ(readAll(t / "w.avl"), "old values");  // put back
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(b));
  // A first file that was new is removed again.
  const fs::path c = base::writeTemporaryBeside(t / "x.avl", "new values");
  const fs::path d = base::writeTemporaryBeside(t / "w.adc", "new documentation");
  EXPECT_THROW(base::commitFiles({{c, t / "x.avl"}, {d, t / "w.adc"}}), std::runtime_error);
  EXPECT_FALSE(fs::exists(t / "x.avl"));
  // Nothing but the files the test made is left in the folder.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(t.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"v.adc", "v.avl", "w.adc", "w.avl"}));

  // Both succeed: both replaced, no second names left.
  const fs::path e = base::writeTemporaryBeside(t / "v.avl", "new values");
  const fs::path f = base::writeTemporaryBeside(t / "V.ADC", "new documentation");
  base::commitFiles({{e, t / "v.avl"}, {f, t / "V.ADC"}});
  EXPECT_EQ(readAll(t / "v.avl"), "new values");
  EXPECT_EQ(readAll(t / "V.ADC"), "new documentation");
  EXPECT_FALSE(fs::exists(t / "v.adc"));  // the other spelling is replaced
}

// Counts the readings of a folder's entries (each listing reads them; opening it to lock does not).
class FolderReads {
 public:
  explicit FolderReads(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) ::inotify_add_watch(fd_, folder.c_str(), IN_ACCESS | IN_ONLYDIR);
  }
  ~FolderReads() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderReads(const FolderReads&) = delete;
  FolderReads& operator=(const FolderReads&) = delete;
  bool watching() const { return fd_ >= 0; }
  // Readings of the folder itself since the last call.
  int take() {
    int n = 0;
    alignas(inotify_event) char buf[4096];
    for (ssize_t got; (got = ::read(fd_, buf, sizeof buf)) > 0;)
      for (ssize_t p = 0; p < got;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + p);
        p += ssize_t(sizeof(inotify_event) + e->len);
        if ((e->mask & IN_ACCESS) && e->len == 0) ++n;
      }
    return n;
  }

 private:
  int fd_;
};

TEST(CommitFiles, ManyTargetsDropTheirCaseVariantsListingTheFolderOnlyWhenOneMayBeThere) {
  struct Case {
    const char* name;
    std::vector<std::string> before;  // files in the folder before the commit
    std::vector<std::string> after;   // every file in it after
    bool listed;                      // the folder's entries were read for the commit
  };
  const std::vector<Case> cases{
      {"no variant", {"other.rst", "r.RST.bak"}, {"other.rst", "r.RST.bak", "r.rdc", "r.rst"}, false},
      {"variant of the data file", {"R.RST", "other.rst"}, {"other.rst", "r.rdc", "r.rst"}, true},
      {"variant of the documentation", {"other.rst", "r.Rdc"}, {"other.rst", "r.rdc", "r.rst"}, true},
      {"variants of both, and the targets there before",
       {"R.rdc", "R.rst", "r.rdc", "r.rst"},
       {"r.rdc", "r.rst"},
       true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TempDir t;
    for (const std::string& f : k.before) writeAll(t / f, "old " + f);
    // The folder's names are learnt by an earlier commit, as a module run's first output does.
    base::writeFileAtomically(t / "first.txt", "x");
    fs::remove(t / "first.txt");
    FolderReads reads(t.path());
    ASSERT_TRUE(reads.watching());
    reads.take();
    const fs::path data = base::writeTemporaryBeside(t / "r.rst", "cells");
    const fs::path doc = base::writeTemporaryBeside(t / "r.rdc", "documentation");
    base::commitFiles({{data, t / "r.rst"}, {doc, t / "r.rdc"}});
    EXPECT_EQ(reads.take() > 0, k.listed);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(t.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, k.after);
    EXPECT_EQ(readAll(t / "r.rst"), "cells");
    EXPECT_EQ(readAll(t / "r.rdc"), "documentation");
  }
}

TEST(CommitFiles, RenamesWaitForTheFolderLock) {
  TempDir t;
  // Another writer (here the test) holds the folder's lock: a commit waits until it is released.
  int fd = ::open(t.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  std::atomic<bool> committed{false};
  std::thread writer([&] {
    base::writeFileAtomically(t / "a.rst", "cells");
    committed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(committed.load());
  EXPECT_FALSE(fs::exists(t / "a.rst"));
  ::close(fd);
  writer.join();
  EXPECT_TRUE(committed.load());
  EXPECT_EQ(readAll(t / "a.rst"), "cells");
}

TEST(CommitJournal, RemovesOnlyWhatItsThreadPlacedAndStillHolds) {
  TempDir t;
  std::vector<base::CommittedFile> placed;
  {
    base::CommitJournal journal;
    base::writeFileAtomically(t / "mine.txt", "mine");
    base::writeFileAtomically(t / "replaced.txt", "mine");
    // Another thread's commits are not this journal's.
    std::thread([&] { base::writeFileAtomically(t / "theirs.txt", "theirs"); }).join();
    placed = journal.files();
  }
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0].path, t / "mine.txt");
  // Someone replaces one of the files afterwards: it is theirs now.
  base::writeFileAtomically(t / "replaced.txt", "theirs");
  EXPECT_TRUE(base::CommitJournal::removeIfStillOurs(placed[0]));
  EXPECT_FALSE(base::CommitJournal::removeIfStillOurs(placed[1]));
  EXPECT_FALSE(fs::exists(t / "mine.txt"));
  EXPECT_EQ(readAll(t / "replaced.txt"), "theirs");
  EXPECT_EQ(readAll(t / "theirs.txt"), "theirs");
}

// A step that replaces a raster and then its polygons, as a set: if it fails part way, the set is
// as it was before the step, whatever it had written of it; once done, it is the step's.
TEST(FilesBeforeStep, AStepThatFailsPartWayLeavesTheSetAsItWas) {
  const struct {
    const char* step;
    bool earlier;  // the set was there before the step
    bool writesRaster, writesPolygons, done;
  } cases[] = {
      {"writes nothing and fails", true, false, false, false},
      {"writes the raster and fails", true, true, false, false},
      {"writes both and fails after", true, true, true, false},
      {"writes both", true, true, true, true},
      {"writes the raster where there was no set and fails", false, true, false, false},
      {"writes both where there was no set", false, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    TempDir t;
    writeAll(t / "other.rst", "another product");
    if (c.earlier) {
      writeAll(t / "b.rst", "old raster");
      writeAll(t / "B.VCT", "old polygons");  // found without case, as the GIS finds names
    }
    {
      base::FilesBeforeStep before({t / "b.rst", t / "b.vct"});
      if (c.writesRaster) base::writeFileAtomically(t / "b.rst", "new raster");
      if (c.writesPolygons) base::writeFileAtomically(t / "b.vct", "new polygons");
      if (c.done) before.done();
    }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(t.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    if (c.done) {
      EXPECT_EQ(readAll(t / "b.rst"), "new raster");
      EXPECT_EQ(readAll(t / "b.vct"), "new polygons");
      EXPECT_EQ(names, (std::vector<std::string>{"b.rst", "b.vct", "other.rst"}));
    } else if (c.earlier) {
      EXPECT_EQ(readAll(t / "b.rst"), "old raster");
      EXPECT_EQ(readAll(t / "B.VCT"), "old polygons");
      EXPECT_EQ(names, (std::vector<std::string>{"B.VCT", "b.rst", "other.rst"}));  // no second name left
    } else {
      EXPECT_EQ(names, std::vector<std::string>{"other.rst"});
    }
    EXPECT_EQ(readAll(t / "other.rst"), "another product");
  }
}

// The file put back is the very file that was there (a record of it by inode still holds).
TEST(FilesBeforeStep, TheFilePutBackIsTheOneThatWasThere) {
  TempDir t;
  writeAll(t / "b.rst", "old raster");
  struct stat before {};
  ASSERT_EQ(::stat((t / "b.rst").c_str(), &before), 0);
  {
    base::FilesBeforeStep kept({t / "b.rst"});
    base::writeFileAtomically(t / "b.rst", "new raster");
  }
  struct stat after {};
  ASSERT_EQ(::stat((t / "b.rst").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(readAll(t / "b.rst"), "old raster");
}

TEST(ReadOnly, FilesWithoutWriteBitsOrPermission) {
  TempDir t;
  writeAll(t / "rw", "x");
  writeAll(t / "ro", "x");
  fs::permissions(t / "ro", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_FALSE(base::isReadOnlyFile(t / "rw"));
  EXPECT_TRUE(base::isReadOnlyFile(t / "ro"));
  EXPECT_FALSE(base::isReadOnlyFile(t / "missing"));
}

}  // namespace
