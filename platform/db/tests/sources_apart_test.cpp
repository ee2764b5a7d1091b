// Access files, workbooks and SPSS files read by the table-reader helper: its image is the
// reading of the library in this process; a file on which the library crashes, hangs or allocates
// without end becomes a message naming the file, and this process goes on.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/base/testing/tempdir.hpp"
#include "platform/db/sources/apart.hpp"
#include "platform/db/sources/sources.hpp"
#include "platform/db/sources/table_source.hpp"
#include "sources_helpers.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path data(const std::string& name) { return fs::path(SUITE_SOURCE_DIR) / "platform/db/tests/data" / name; }

std::string messageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const db::Error& e) {
    return e.what();
  }
  return "(no error)";
}

void expectSameImage(const db::Database& a, const db::Database& b) {
  ASSERT_EQ(a.tables(), b.tables());
  for (const std::string& t : a.tables()) {
    auto ca = a.columns(t), cb = b.columns(t);
    ASSERT_EQ(ca.size(), cb.size()) << t;
    for (std::size_t i = 0; i < ca.size(); ++i) {
      EXPECT_EQ(ca[i].name, cb[i].name) << t;
      EXPECT_EQ(ca[i].declaredType, cb[i].declaredType) << t << "." << ca[i].name;
    }
    EXPECT_EQ(srctest::readAll(a, t), srctest::readAll(b, t)) << t;
  }
}

TEST(ReadApart, TheHelpersImageIsTheLibrarysReadingWithItsWarnings) {
  const fs::path fx = srctest::fixtures();
  if (!fs::exists(fx / "access" / "DateTestDatabase.mdb")) GTEST_SKIP() << "fixtures missing";
  struct Case {
    fs::path file;
    std::string kind;
  } cases[] = {
      {fx / "access" / "DateTestDatabase.mdb", ".mdb"},
      {fx / "excel" / "estaciones.xls", ".xls"},
      {fx / "excel" / "namesdemo.xls", ".xls"},
      {fx / "spss" / "sample.sav", ".sav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    std::vector<std::string> here, apart;
    db::Database in = c.kind == ".mdb"   ? db::sources::openJet(c.file, &here)
                      : c.kind == ".xls" ? db::sources::openXls(c.file)
                                         : db::sources::openSav(c.file, "muestra", &here);
    db::Database out = db::sources::readApart(c.file, c.kind, "muestra", &apart);
    EXPECT_TRUE(out.isImage());
    EXPECT_EQ(out.path(), c.file);
    expectSameImage(in, out);
    EXPECT_EQ(here, apart);
    // Sealed as an image read in this process.
    EXPECT_THROW(out.exec("CREATE TABLE main.x (a)"), db::Error);
  }
}

TEST(ReadApart, TheHelpersRefusalIsTheReadersOwnMessage) {
  testsupport::TempDir tmp;
  const fs::path xls = tmp / "notas.xls";
  testsupport::writeAll(xls, "Esto no es un libro de Excel.\n");
  const std::string here = messageOf([&] { db::sources::openXls(xls); });
  ASSERT_NE(here, "(no error)");
  EXPECT_EQ(messageOf([&] { db::openSource(xls, ".xls"); }), here);
  // The code travels with the message.
  try {
    db::sources::readApart(xls, ".xls");
    ADD_FAILURE() << "read";
  } catch (const db::Error& e) {
    EXPECT_EQ(e.code(), SQLITE_NOTADB);
  }
}

// Files on which the libraries misbehave (made by mutation; see data/README.md), as table sources
// and, for Access files, as databases.
TEST(ReadApart, DamagedFilesBecomeMessagesNamingThemAndTheProgramGoesOn) {
  struct Case {
    const char* file;
    const char* kind;
    const char* says;
  } cases[] = {
      {"crash.xls", ".xls", " está dañado: la biblioteca que lee los libros .xls falla con él."},
      {"columns.mdb", ".mdb", " está dañada o cortada: no se puede leer la definición de la tabla DateTest."},
  };
  for (const Case& c : cases) {
    const fs::path file = data(c.file);
    ASSERT_TRUE(fs::exists(file)) << file;
    const std::string m = messageOf([&] { db::openSource(file, c.kind); });
    EXPECT_NE(m.find(file.string() + c.says), std::string::npos) << m;
    if (std::string(c.kind) == ".mdb") {
      EXPECT_EQ(messageOf([&] { db::open(file); }), m);
    }
  }
  // The same process reads a sound file afterwards.
  const fs::path good = srctest::fixtures() / "excel" / "estaciones.xls";
  if (fs::exists(good)) {
    EXPECT_NO_THROW(db::openSource(good, ".xls"));
  }
}

TEST(ReadApart, TheMemoryLimitIsAMessage) {
  const fs::path file = data("allocates.mdb");
  ASSERT_TRUE(fs::exists(file)) << file;
#if defined(__SANITIZE_ADDRESS__)
  // Under AddressSanitizer the helper has no memory limit: the time limit ends the same reading.
  const std::string m = messageOf([&] { db::sources::readApart(file, ".mdb", {}, nullptr, {256ull << 20, 10s}); });
  EXPECT_EQ(m, "La base de datos " + file.string() + " no se terminó de leer en 10 segundos: ¿está dañada?");
#else
  // The time limit only keeps a broken helper from hanging the test: the memory limit ends the read
  // first even on a machine busy with a parallel build and test run.
  const std::string m = messageOf([&] { db::sources::readApart(file, ".mdb", {}, nullptr, {256ull << 20, 300s}); });
  EXPECT_EQ(m, "La base de datos " + file.string() + " necesitaría más de 256 MB de memoria para leerse: ¿está dañada?");
#endif
}

TEST(ReadApart, TheTimeLimitEndsAReadThatDoesNotEnd) {
  // A named pipe nobody writes: the library waits for ever in its first read (no processor time).
  testsupport::TempDir tmp;
  const fs::path fifo = tmp / "espera.xls";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string m = messageOf([&] { db::sources::readApart(fifo, ".xls", {}, nullptr, {0, 2s}); });
  EXPECT_EQ(m, "El libro " + fifo.string() + " no se terminó de leer en 2 segundos: ¿está dañado?");
  // mdbtools reading the rows of a damaged table without end, with no memory limit.
  const fs::path endless = data("allocates.mdb");
  EXPECT_EQ(messageOf([&] { db::sources::readApart(endless, ".mdb", {}, nullptr, {0, 3s}); }),
            "La base de datos " + endless.string() + " no se terminó de leer en 3 segundos: ¿está dañada?");
}

// TMPDIR set for the life of the object, then as it was.
class TemporaryFolderSetting {
 public:
  explicit TemporaryFolderSetting(const fs::path& folder) {
    if (const char* v = std::getenv("TMPDIR")) old_ = v;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolderSetting() {
    if (old_)
      ::setenv("TMPDIR", old_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> old_;
};

// Sound files of the three kinds, refused for want of the temporary folder where the image is
// written: the message names that folder, missing or full, never the file as unreadable.
TEST(ReadApart, AMissingOrFullTemporaryFolderIsNamed) {
  const fs::path fx = srctest::fixtures();
  if (!fs::exists(fx / "access" / "DateTestDatabase.mdb")) GTEST_SKIP() << "fixtures missing";
  const struct {
    fs::path file;
    const char* kind;
  } files[] = {
      {fx / "access" / "DateTestDatabase.mdb", ".mdb"},
      {fx / "excel" / "estaciones.xls", ".xls"},
      {fx / "spss" / "sample.sav", ".sav"},
  };
  testsupport::TempDir tmp;
  testsupport::writeAll(tmp / "archivo", "no es una carpeta\n");
  for (const fs::path& missing : {tmp / "no-existe", tmp / "archivo" / "sub"}) {
    TemporaryFolderSetting use(missing);
    for (const auto& f : files)
      EXPECT_EQ(messageOf([&] { db::sources::readApart(f.file, f.kind, "muestra"); }),
                "No se puede leer " + f.file.string() + ": la carpeta temporal " + missing.string() + " no existe.");
  }

  // A full folder: a small file system of its own, filled, where the system lets this test mount one.
  const fs::path full = tmp / "llena";
  fs::create_directory(full);
  if (::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "no small file system can be mounted here to fill";
  struct Unmount {
    const fs::path& at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{full};
  {
    std::ofstream fill(full / "relleno", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 64 && fill; ++i) fill.write(block.data(), std::streamsize(block.size()));
  }
  {
    TemporaryFolderSetting use(full);
    for (const auto& f : files)
      EXPECT_EQ(messageOf([&] { db::sources::readApart(f.file, f.kind, "muestra"); }),
                "No se puede leer " + f.file.string() + ": la carpeta temporal " + full.string() + " está llena.");
  }
}

TEST(ReadApart, TheHelperIsFoundBesideTheProgram) {
  const fs::path p = db::sources::tableReaderProgram();
  EXPECT_EQ(p.filename(), "table-reader");
  EXPECT_TRUE(fs::exists(p)) << p;
}

}  // namespace
