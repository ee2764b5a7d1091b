#include "platform/base/run_temporaries.hpp"
#include "platform/base/testing/ended_run.hpp"
#include "platform/base/testing/tempdir.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

using testsupport::startTimeOf;

void touch(const fs::path& p) { std::ofstream(p) << "x"; }

// A child that waits until it is killed.
pid_t sleeper() {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::pause();
    ::_exit(0);
  }
  return pid;
}

TEST(RunTemporaries, NamedAfterTheRunAndCreatedEmpty) {
  testsupport::TempDir dir;
  const std::string tag = std::to_string(::getpid()) + "-" + startTimeOf(::getpid());
  EXPECT_EQ(base::runTag(), tag);
  EXPECT_TRUE(base::runIsAlive(tag));
  const fs::path a = base::runTemporaryBeside(dir / "1012.MtH", "radarrain");
  const fs::path b = base::runTemporaryBeside(dir / "1012.MtH", "radarrain");
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.filename().string().starts_with("1012.MtH.~radarrain." + tag + ".")) << a;
  EXPECT_TRUE(fs::is_regular_file(a));
  EXPECT_EQ(fs::file_size(a), 0u);
  EXPECT_THROW(base::runTemporaryBeside(dir / "missing" / "x", "radarrain"), std::runtime_error);
}

// Only the owner's temporaries of runs that ended go: this run's, a live run's, another owner's
// and files of other names stay; a process id now used by another process (a different start
// time) counts as ended.
TEST(RunTemporaries, RemovesOnlyThoseOfEndedRuns) {
  testsupport::TempDir dir;
  const std::string endedTag = testsupport::endedRunTag();
  EXPECT_FALSE(base::runIsAlive(endedTag));
  const pid_t live = sleeper();
  const std::string liveTag = std::to_string(live) + "-" + startTimeOf(live);
  EXPECT_TRUE(base::runIsAlive(liveTag));
  const std::string reusedTag = std::to_string(::getppid()) + "-1";

  const fs::path mine = base::runTemporaryBeside(dir / "a.MtD", "radarrain");
  const fs::path fromEnded = dir / ("a.MtH.~radarrain." + endedTag + ".3");
  const fs::path fromReused = dir / ("b.MtH.~radarrain." + reusedTag + ".1");
  const fs::path fromLive = dir / ("c.MtH.~radarrain." + liveTag + ".2");
  const fs::path otherOwner = dir / ("a.mdb.~waterpop." + endedTag + ".1");
  const fs::path otherNames[] = {dir / "a.MtH", dir / "a.MtH.~tmp7", dir / ("x.~radarrain." + endedTag),
                                 dir / "x.~radarrain.12-ab.1", dir / "x.~radarrain.12.1"};
  for (const fs::path& p : {fromEnded, fromReused, fromLive, otherOwner}) touch(p);
  for (const fs::path& p : otherNames) touch(p);

  EXPECT_EQ(base::removeDeadRunTemporaries(dir.path(), "radarrain"), 2u);
  EXPECT_FALSE(fs::exists(fromEnded));
  EXPECT_FALSE(fs::exists(fromReused));
  for (const fs::path& p : {mine, fromLive, otherOwner}) EXPECT_TRUE(fs::exists(p)) << p;
  for (const fs::path& p : otherNames) EXPECT_TRUE(fs::exists(p)) << p;

  // The live run is killed: the next run's cleanup takes its temporary.
  ::kill(live, SIGKILL);
  ::waitpid(live, nullptr, 0);
  EXPECT_EQ(base::removeDeadRunTemporaries(dir.path(), "radarrain"), 1u);
  EXPECT_FALSE(fs::exists(fromLive));
  EXPECT_TRUE(fs::exists(mine));
  EXPECT_EQ(base::removeDeadRunTemporaries(dir / "missing", "radarrain"), 0u);
}

}  // namespace
