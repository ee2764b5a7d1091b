// A command's products recorded as it left them: a later look tells the file it made from one
// another writer put in its place.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

#include "platform/base/files.hpp"
#include "platform/base/made_files.hpp"
#include "platform/base/testing/tempdir.hpp"

namespace {

namespace fs = std::filesystem;

using testsupport::readAll;
using testsupport::TempDir;
using testsupport::writeAll;

std::string bytesOf(std::size_t n, unsigned seed) {
  std::mt19937 g(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(g());
  return s;
}

// What happens to a product between the command that made it and the next one, and whether the
// next one may read it.
TEST(MadeFiles, TellsTheFileItMadeFromAnotherWritersFile) {
  const std::string mine = bytesOf(5000, 1), theirs = bytesOf(5000, 2);
  struct Case {
    const char* what;
    void (*after)(const TempDir& t, const std::string& mine, const std::string& theirs);
    bool changed;
    bool removed;
  };
  const std::vector<Case> cases{
      {"left alone", [](const TempDir&, const std::string&, const std::string&) {}, false, false},
      {"read by another program", [](const TempDir& t, const std::string&, const std::string&) { readAll(t / "EHdMdf1.vct"); },
       false, false},
      {"replaced through a commit with other bytes",
       [](const TempDir& t, const std::string&, const std::string& theirs) { base::writeFileAtomically(t / "EHdMdf1.vct", theirs); },
       true, false},
      {"replaced through a commit with the same bytes (the same product)",
       [](const TempDir& t, const std::string& mine, const std::string&) { base::writeFileAtomically(t / "EHdMdf1.vct", mine); },
       false, false},
      {"written over in place, same size",
       [](const TempDir& t, const std::string&, const std::string& theirs) { writeAll(t / "EHdMdf1.vct", theirs); }, true,
       false},
      {"written over in place with a byte more",
       [](const TempDir& t, const std::string& mine, const std::string&) { writeAll(t / "EHdMdf1.vct", mine + "x"); }, true,
       false},
      {"replaced under another case (as the GIS finds it)",
       [](const TempDir& t, const std::string&, const std::string& theirs) {
         fs::remove(t / "EHdMdf1.vct");
         writeAll(t / "ehdmdf1.vct", theirs);
       },
       true, false},
      {"removed", [](const TempDir& t, const std::string&, const std::string&) { fs::remove(t / "EHdMdf1.vct"); }, true, true},
      {"its documentation replaced",
       [](const TempDir& t, const std::string&, const std::string&) { base::writeFileAtomically(t / "EHdMdf1.vdc", "id type : integer\r\n"); },
       true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    writeAll(t / "EHdMdf1.vct", mine);
    writeAll(t / "EHdMdf1.vdc", "id type : real\r\n");
    const base::MadeFiles made({t / "EHdMdf1.vct", t / "EHdMdf1.vdc"});
    c.after(t, mine, theirs);
    const auto change = made.firstChange();
    ASSERT_EQ(change.has_value(), c.changed);
    if (!change) {
      EXPECT_NO_THROW(made.require("Ejecute de nuevo \"Preprocesar\"."));
      continue;
    }
    EXPECT_EQ(change->removed, c.removed);
    try {
      made.require("Ejecute de nuevo \"Preprocesar\".");
      ADD_FAILURE() << "no refusal";
    } catch (const base::MadeFileReplaced& e) {
      const std::string m = e.what();
      EXPECT_EQ(m, base::madeFileReplacedMessage(change->file, c.removed, "Ejecute de nuevo \"Preprocesar\"."));
      EXPECT_NE(m.find(change->file.string()), std::string::npos) << m;
      EXPECT_NE(m.find(c.removed ? "otro programa lo borró" : "otro programa lo reemplazó"), std::string::npos) << m;
      EXPECT_TRUE(m.ends_with(" Ejecute de nuevo \"Preprocesar\".")) << m;
    }
  }
}

// A product the command did not make (missing when recorded) that another program made since.
TEST(MadeFiles, AFileMissingWhenRecordedCountsAsChangedOnceItIsThere) {
  TempDir t;
  const base::MadeFiles made({t / "AltMdf3x10.rst"});
  EXPECT_FALSE(made.firstChange());
  writeAll(t / "AltMdf3x10.rst", "cells");
  ASSERT_TRUE(made.firstChange());
  EXPECT_FALSE(made.firstChange()->removed);
  EXPECT_FALSE(base::MadeFiles().firstChange());  // nothing recorded: nothing to check
  EXPECT_TRUE(made.records(t / "altmdf3x10.RST"));
  EXPECT_FALSE(made.records(t / "AltMdf3x10.rdc"));
}

// The digest tells bytes apart at every length around its stripes and its read chunks, and a
// read chunk's worth of equal bytes elsewhere changes nothing.
TEST(MadeFiles, TheDigestTellsEveryByteAtEveryLength) {
  TempDir t;
  for (std::size_t n : {0u, 1u, 7u, 8u, 31u, 32u, 33u, 63u, 64u, 65u, 1000u, (1u << 20) - 1, 1u << 20, (1u << 20) + 1,
                        (1u << 20) + 33, 3u << 20}) {
    SCOPED_TRACE(n);
    const std::string bytes = bytesOf(n, unsigned(n));
    writeAll(t / "a", bytes);
    writeAll(t / "b", bytes);
    const auto d = base::fileDigest(t / "a");
    EXPECT_EQ(base::fileDigest(t / "b"), d);
    std::vector<std::size_t> at;
    if (n) at = {0, n / 2, n - 1};
    for (std::size_t i : at) {
      std::string flipped = bytes;
      flipped[i] = char(flipped[i] ^ 1);
      writeAll(t / "b", flipped);
      EXPECT_NE(base::fileDigest(t / "b"), d) << "byte " << i;
    }
    writeAll(t / "b", bytes + std::string(1, '\0'));  // a zero byte more
    EXPECT_NE(base::fileDigest(t / "b"), d);
  }
  EXPECT_THROW(base::fileDigest(t / "no-existe"), std::runtime_error);
}

// A command that fails part way after a form made a product: what the form keeps as its own.
// A file the command wrote, or one still the form's own as it began, passes the next check; one
// another program put there before the command began, and the command left alone, stays refused.
TEST(MadeFiles, AFailedCommandKeepsAsItsOwnOnlyWhatItWroteOrStillOwned) {
  const std::string mine = bytesOf(3000, 1), theirs = bytesOf(3000, 2), again = bytesOf(3000, 3);
  using Step = void (*)(const fs::path& file, const std::string& bytes);
  const Step none = [](const fs::path&, const std::string&) {};
  const Step commit = [](const fs::path& file, const std::string& bytes) { base::writeFileAtomically(file, bytes); };
  const Step inPlace = [](const fs::path& file, const std::string& bytes) { writeAll(file, bytes); };
  const Step remove = [](const fs::path& file, const std::string&) { fs::remove(file); };
  struct Case {
    const char* what;
    Step before;  // another program, before the command
    Step during;  // the command that fails
    bool refused;
  };
  const Case cases[] = {
      {"left alone, the command wrote nothing", none, none, false},
      {"left alone, the command wrote it again", none, commit, false},
      {"left alone, the command removed it", none, remove, false},
      {"another program's file, the command wrote nothing", commit, none, true},
      {"another program's file written in place, the command wrote nothing", inPlace, none, true},
      {"another program's file, the command wrote its own", commit, commit, false},
      {"another program's file, the command wrote over it in place", commit, inPlace, false},
      {"removed by another program, the command wrote nothing", remove, none, true},
      {"removed by another program, the command wrote it", remove, commit, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    const fs::path file = t / "AltMdf1x10.rst";
    writeAll(file, mine);
    base::MadeFiles made({file});
    c.before(file, theirs);
    const base::MadeFiles::Remaking remaking(made);
    c.during(file, again);
    made = remaking.afterFailure();
    EXPECT_TRUE(made.records(file));
    EXPECT_EQ(made.firstChange().has_value(), c.refused);
    // Whatever it kept, another program's file after the command is refused.
    base::writeFileAtomically(file, bytesOf(3000, 4));
    EXPECT_TRUE(made.firstChange().has_value());
  }
}

// Files the command was to make that the form had not recorded: recorded once the command wrote
// them, else still unrecorded (nothing to check).
TEST(MadeFiles, AFailedCommandRecordsTheFilesItWasToMakeOnlyWhereItWroteThem) {
  TempDir t;
  const fs::path written = t / "~$~EMt.rst", untouched = t / "~$~EMt.rdc";
  writeAll(untouched, "another program's");
  const base::MadeFiles::Remaking remaking(base::MadeFiles(), {written, untouched});
  writeAll(written, "cells");
  const base::MadeFiles made = remaking.afterFailure();
  EXPECT_TRUE(made.records(written));
  EXPECT_FALSE(made.records(untouched));
  EXPECT_FALSE(made.firstChange());
  base::writeFileAtomically(written, "another program's cells");
  EXPECT_TRUE(made.firstChange());
}

}  // namespace
