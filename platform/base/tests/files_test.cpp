#include "platform/base/files.hpp"
#include "platform/base/testing/tempdir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

using testsupport::readAll;
using testsupport::TempDir;

TEST(MaskMatch, WindowsRulesWithoutCase) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"~$~*.*", "~$~abc.rst", true},
      {"~$~*.*", "~$~ABC.RDC", true},
      {"~$~*.*", "~$~nodot", false},  // "*.*" needs a dot
      {"~$~*.*", "abc.rst", false},
      {"*.id$", "X.ID$", true},
      {"*.id$", "~$~Interpol.id$", true},
      {"*.id$", "x.id", false},
      {"*.*", "plain", false},
      {"*.*", "a.b", true},
      {"*.*", "a.b.c", true},
      {"*", "plain", true},
      {"*.rst", "a.RST", true},
      {"*.rst", "a.rst.bak", false},
      {"?.rst", "a.rst", true},
      {"?.rst", "ab.rst", false},
      {"?.rst", "\xC3\xA1.rst", true},  // "á" is one character
      {"r*do?", "resultado1", true},
      {"\xC3\x81rbol.*", "\xC3\xA1rbol.vct", true},  // Latin-1 letters fold
      {"", "", true},
      {"", "a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(base::maskMatch(c.mask, c.name), c.match) << c.mask << " vs " << c.name;
}

TEST(CaseRules, LowerCaseAndEquality) {
  EXPECT_EQ(base::lowerCase("ABC.Rst"), "abc.rst");
  EXPECT_EQ(base::lowerCase("\xC3\x81RBOL \xC3\x91"), "\xC3\xA1rbol \xC3\xB1");
  EXPECT_EQ(base::lowerCase("\xC3\x97"), "\xC3\x97");  // the multiplication sign has no small form
  EXPECT_TRUE(base::equalsNoCase("~$~Wsh_0", "~$~wsh_0"));
  EXPECT_TRUE(base::equalsNoCase("Infiltraci\xC3\x93n", "infiltraci\xC3\xB3n"));
  EXPECT_FALSE(base::equalsNoCase("a.rst", "a.rs"));
  EXPECT_FALSE(base::equalsNoCase("a", "b"));
}

TEST(ResolveExisting, FindsNamesWithoutCase) {
  TempDir t;
  t.touch("Alpha.RST");
  t.touch("Sub Folder/Beta.txt");
  t.touch("~$~Interpol.id$");
  t.touch("Case.txt");
  t.touch("CASE.txt");
  const std::string root = t.path().string();
  struct Case {
    std::string asked;
    std::optional<std::string> found;  // relative to the folder
  };
  const Case cases[] = {
      {"/Alpha.RST", "Alpha.RST"},
      {"/alpha.rst", "Alpha.RST"},
      {"/sub folder/BETA.TXT", "Sub Folder/Beta.txt"},
      {"\\SUB FOLDER\\beta.txt", "Sub Folder/Beta.txt"},
      {"/~$~interpol.id$", "~$~Interpol.id$"},
      {"/Case.txt", "Case.txt"},  // exact spelling wins over a case variant
      {"/CASE.txt", "CASE.txt"},
      {"/missing.txt", std::nullopt},
      {"/nofolder/alpha.rst", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = base::resolveExisting(root + c.asked);
    if (!c.found) {
      EXPECT_FALSE(got.has_value()) << c.asked;
      continue;
    }
    ASSERT_TRUE(got.has_value()) << c.asked;
    EXPECT_EQ(fs::canonical(*got), fs::canonical(t.path() / *c.found)) << c.asked;
  }
  // Two spellings, neither the one asked for: no guess.
  try {
    base::resolveExisting(root + "/case.TXT");
    FAIL() << "expected an ambiguous-name error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("ambiguous name"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(base::resolveExisting("").has_value());

  // The folder's names are known from the lookups above on: files made, renamed and removed since
  // must still be found, or not found, as the folder holds them.
  EXPECT_FALSE(base::resolveExisting(root + "/later.rst").has_value());
  t.touch("LATER.rst");
  ASSERT_TRUE(base::resolveExisting(root + "/later.rst").has_value());
  EXPECT_EQ(base::resolveExisting(root + "/later.rst")->filename(), "LATER.rst");
  fs::rename(t.path() / "LATER.rst", t.path() / "Later2.RST");
  EXPECT_FALSE(base::resolveExisting(root + "/later.rst").has_value());
  EXPECT_EQ(base::resolveExisting(root + "/later2.rst")->filename(), "Later2.RST");
  t.touch("LATER2.rst");
  EXPECT_THROW(base::resolveExisting(root + "/later2.rst"), std::runtime_error);
  fs::remove(t.path() / "Later2.RST");
  EXPECT_EQ(base::resolveExisting(root + "/later2.rst")->filename(), "LATER2.rst");
  // Names beyond ASCII fold as equalsNoCase folds them.
  t.touch("Año Ñandú.rst");
  EXPECT_EQ(base::resolveExisting(root + "/AÑO ñANDÚ.RST")->filename(), "Año Ñandú.rst");
  EXPECT_FALSE(base::resolveExisting(root + "/ano nandu.rst").has_value());
}

TEST(ListMatching, FilesOnlySortedByName) {
  TempDir t;
  t.touch("~$~b.rst");
  t.touch("~$~A.rdc");
  t.touch("keep.rst");
  fs::create_directories(t.path() / "~$~folder.x");
  auto found = base::listMatching(t.path(), "~$~*.*");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].filename(), "~$~A.rdc");
  EXPECT_EQ(found[1].filename(), "~$~b.rst");
  EXPECT_TRUE(base::listMatching(t.path() / "absent", "*").empty());
}

TEST(TextLines, ReadsEveryLineEndAndEncoding) {
  TempDir t;
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"a\r\r\n", {"a\r"}},                                     // one CR removed per line
      {"\xEF\xBB\xBFtitle\r\n", {"title"}},                      // BOM dropped
      {"Infiltraci\xF3n\r\n", {"Infiltraci\xC3\xB3n"}},         // Windows-1252
      {"\x80 5\r\n", {"\xE2\x82\xAC 5"}},                        // euro sign in Windows-1252
      {"Infiltraci\xC3\xB3n\n", {"Infiltraci\xC3\xB3n"}},       // UTF-8 kept
      // Encoded surrogates and overlong forms are not UTF-8: each byte read as Windows-1252.
      {"\xED\xA0\x80\n", {"\xC3\xAD\xC2\xA0\xE2\x82\xAC"}},
      {"\xE0\x80\x80\n", {"\xC3\xA0\xE2\x82\xAC\xE2\x82\xAC"}},
      {"", {}},
  };
  int k = 0;
  for (const auto& c : cases) {
    fs::path p = t.path() / ("f" + std::to_string(k++));
    std::ofstream(p, std::ios::binary) << c.bytes;
    EXPECT_EQ(base::readTextLines(p), c.lines) << c.bytes;
  }
  EXPECT_THROW(base::readTextLines(t.path() / "absent.txt"), std::runtime_error);
}

TEST(TextLines, WritesCrLfAndReplacesAtomically) {
  TempDir t;
  fs::path p = t.path() / "out.txt";
  base::writeTextLines(p, {"one", "dos \xC3\xB1"});
  EXPECT_EQ(readAll(p), "one\r\ndos \xC3\xB1\r\n");
  base::writeTextLines(p, {"new"});
  EXPECT_EQ(readAll(p), "new\r\n");
  // No temporary is left behind.
  int entries = 0;
  for (auto& e : fs::directory_iterator(t.path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
  EXPECT_THROW(base::writeTextLines(t.path() / "absent" / "x.txt", {"a"}), std::runtime_error);
}

TEST(TemporaryBeside, NamesAFreeFileNextToTheTarget) {
  TempDir t;
  fs::path target = t.path() / "a.rst";
  fs::path a = base::temporaryBeside(target);
  std::ofstream(a) << "x";
  fs::path b = base::temporaryBeside(target);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.parent_path(), t.path());
  EXPECT_EQ(a.filename().string().rfind("a.rst.~tmp", 0), 0u);
  // The name is reserved: the file exists, empty, and belongs to this caller alone.
  EXPECT_TRUE(fs::is_regular_file(b));
  EXPECT_EQ(fs::file_size(b), 0u);
}

TEST(TemporaryBeside, NeverTakesANameThatIsALinkAndFailsWithoutAFolder) {
  TempDir t;
  fs::path target = t.path() / "b.rst";
  // Plant dangling links on the next names: none of them may be handed out or followed.
  fs::path victim = t.path() / "victim";
  fs::path probe = base::temporaryBeside(target);
  std::string stem = probe.string().substr(0, probe.string().rfind("~tmp") + 4);
  unsigned next = unsigned(std::stoul(probe.string().substr(stem.size())));
  for (unsigned k = next + 1; k <= next + 5; ++k) fs::create_symlink(victim, stem + std::to_string(k));
  fs::path got = base::temporaryBeside(target);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(got)));
  EXPECT_FALSE(fs::exists(victim));
  EXPECT_THROW(base::temporaryBeside(t.path() / "no-such-folder" / "c.rst"), std::runtime_error);
}

TEST(RemoveCaseVariants, DropsOtherSpellingsOnly) {
  TempDir t;
  t.touch("Out.rst");
  t.touch("OUT.RST");
  t.touch("out.rst");
  t.touch("other.rst");
  base::removeCaseVariants(t.path() / "out.rst");
  EXPECT_TRUE(fs::exists(t.path() / "out.rst"));
  EXPECT_FALSE(fs::exists(t.path() / "Out.rst"));
  EXPECT_FALSE(fs::exists(t.path() / "OUT.RST"));
  EXPECT_TRUE(fs::exists(t.path() / "other.rst"));

  // The folder's names are known from the first call on; files made, renamed and removed since by
  // others must still be seen.
  t.touch("Other.RST");
  base::removeCaseVariants(t.path() / "other.rst");
  EXPECT_FALSE(fs::exists(t.path() / "Other.RST"));
  t.touch("b.tmp");
  fs::rename(t.path() / "b.tmp", t.path() / "B.rst");
  t.touch("C.rst");
  fs::remove(t.path() / "C.rst");
  t.touch("c.rst");
  base::removeCaseVariants(t.path() / "b.rst");
  base::removeCaseVariants(t.path() / "C.RST");
  EXPECT_FALSE(fs::exists(t.path() / "B.rst"));
  EXPECT_FALSE(fs::exists(t.path() / "c.rst"));
  EXPECT_TRUE(fs::exists(t.path() / "out.rst"));
  EXPECT_TRUE(fs::exists(t.path() / "other.rst"));

  // A folder of the variant's name is never removed.
  fs::create_directory(t.path() / "OUT.rst");
  base::removeCaseVariants(t.path() / "out.rst");
  EXPECT_TRUE(fs::is_directory(t.path() / "OUT.rst"));
}

TEST(RemoveCaseVariants, KeepsUpWithManyFoldersAndARemovedFolder) {
  // More folders than the names kept in memory, each written twice, and one removed and made
  // again between writes: every variant is still found.
  TempDir t;
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 40; ++i) {
      const fs::path d = t.path() / ("d" + std::to_string(i));
      if (round == 1 && i == 3) fs::remove_all(d);
      fs::create_directories(d);
      std::ofstream(d / ("X" + std::to_string(round) + ".rst")).put('1');
      std::ofstream(d / ("x" + std::to_string(round) + ".rst")).put('1');
      base::removeCaseVariants(d / ("x" + std::to_string(round) + ".rst"));
      EXPECT_FALSE(fs::exists(d / ("X" + std::to_string(round) + ".rst"))) << d;
      EXPECT_TRUE(fs::exists(d / ("x" + std::to_string(round) + ".rst"))) << d;
    }
}

TEST(NormalizeSeparators, BackslashBecomesSlash) {
  EXPECT_EQ(base::normalizeSeparators("C:\\w\\U14\\h.rst"), "C:/w/U14/h.rst");
  EXPECT_EQ(base::normalizeSeparators("a/b"), "a/b");
}

}  // namespace
