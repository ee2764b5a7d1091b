// Access (Jet/ACE) files, read through mdbtools into a sealed image: every user table at open,
// with the declared types the rest of the suite reads type words from. mdbtools never writes here.
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <glib.h>  // before mdbtools.h, which includes it inside extern "C"
#include <mdbtools.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/base/numtext.hpp"
#include "platform/db/sources/sources.hpp"

namespace db::sources {

namespace {

// mdbtools prints numbers with the process locale, and Qt sets the user's: read in the C locale.
class CLocale {
 public:
  CLocale() : c_(newlocale(LC_ALL_MASK, "C", nullptr)), previous_(uselocale(c_)) {}
  ~CLocale() {
    uselocale(previous_);
    freelocale(c_);
  }

 private:
  locale_t c_;
  locale_t previous_;
};

struct Closer {
  void operator()(MdbHandle* h) const { mdb_close(h); }
};

// The file as mdbtools reads it, through a stream of ours that notes every read of a page the file
// does not hold whole (mdbtools only prints a line on stderr, or fills the page with zeros, and
// goes on: a cut file would open with tables and rows missing). The end of the stream is reported
// far beyond the file, so that a page past the end is asked for, and noted, rather than skipped.
struct PageReads {
  int fd = -1;
  off64_t size = 0;
  off64_t pos = 0;
  std::size_t pageSize = 4096;
  bool missing = false;
};

ssize_t pageRead(void* cookie, char* buf, std::size_t n) {
  auto* p = static_cast<PageReads*>(cookie);
  if (n == 0) return 0;
  if (p->pos >= p->size) {
    p->missing = true;
    errno = EIO;
    return -1;
  }
  // mdbtools asks for whole pages at their start; more is the stream's read-ahead, which may pass
  // the end of the file without anything being missing.
  std::size_t want = std::min<std::size_t>(n, std::size_t(p->size - p->pos));
  if (want < std::min<std::size_t>(n, p->pageSize)) p->missing = true;
  ssize_t got = pread(p->fd, buf, want, p->pos);
  if (got <= 0) {
    p->missing = true;
    errno = EIO;
    return -1;
  }
  p->pos += got;
  return got;
}

int pageSeek(void* cookie, off64_t* offset, int whence) {
  auto* p = static_cast<PageReads*>(cookie);
  constexpr off64_t kFarEnd = off64_t(1) << 50;
  off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? p->pos : p->size + kFarEnd;
  if (base + *offset < 0) {
    errno = EINVAL;
    return -1;
  }
  p->pos = base + *offset;
  *offset = p->pos;
  return 0;
}

int pageClose(void* cookie) {
  auto* p = static_cast<PageReads*>(cookie);
  if (p->fd >= 0) ::close(p->fd);
  p->fd = -1;
  return 0;
}

// Puts the noting stream in place of the one mdb_open made. False when it cannot be made.
bool watchPages(MdbHandle* mdb, const fs::path& file, PageReads& reads) {
  reads.fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (reads.fd < 0) return false;
  struct stat st {};
  if (fstat(reads.fd, &st) != 0) {
    ::close(reads.fd);
    reads.fd = -1;
    return false;
  }
  reads.size = st.st_size;
  cookie_io_functions_t io{pageRead, nullptr, pageSeek, pageClose};
  FILE* stream = fopencookie(&reads, "r", io);
  if (!stream) {
    ::close(reads.fd);
    reads.fd = -1;
    return false;
  }
  // A few pages of read-ahead: mdbtools reads pages by number, often the same ones again.
  reads.pageSize = std::size_t(mdb->fmt->pg_size);
  setvbuf(stream, nullptr, _IOFBF, reads.pageSize * 4);
  std::fclose(mdb->f->stream);
  mdb->f->stream = stream;
  return true;
}

std::string declaredType(const MdbColumn* col, bool jet3) {
  switch (col->col_type) {
    case MDB_BOOL: return "BIT";
    case MDB_BYTE: return "TINYINT";
    case MDB_INT: return "SMALLINT";
    case MDB_LONGINT: return col->is_long_auto ? "COUNTER" : "INTEGER";
    case MDB_FLOAT: return "REAL";
    case MDB_DOUBLE: return "DOUBLE";
    case MDB_MONEY: return "CURRENCY";
    case MDB_NUMERIC: return "DECIMAL";
    case MDB_DATETIME: return "DATETIME";
    case MDB_TEXT: {
      // Jet 4 stores text as UCS-2: the size is in bytes, two per character.
      int n = jet3 ? col->col_size : col->col_size / 2;
      return "TEXT(" + std::to_string(n > 0 ? n : 255) + ") COLLATE NOCASE";
    }
    case MDB_MEMO: return "LONGTEXT COLLATE NOCASE";
    case MDB_REPID: return "GUID";
    default: return "BLOB";
  }
}

// One bound cell as a value of its column's type. mdbtools gives every value as text.
Value cellValue(int type, const char* text, int len) {
  if (len <= 0) return Value();  // mdbtools does not tell an empty text from Null
  std::string s(text, std::size_t(len));
  switch (type) {
    case MDB_BOOL:
      return Value(s == "1" || s == "-1" || s == "true" ? -1 : 0);
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT: {
      auto w = base::parseWhole(s);
      return w ? Value(static_cast<long long>(*w)) : Value();
    }
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_MONEY: {
      auto d = base::parseNumber(s);
      return d ? Value(*d) : Value();
    }
    case MDB_NUMERIC: {
      auto d = base::parseNumber(s);
      return d ? Value(*d) : Value(s);
    }
    case MDB_OLE:
    case MDB_BINARY:
    case MDB_COMPLEX:
      return Value();
    default:
      return Value(s);
  }
}

// The length of the text without a sequence that the cut left incomplete at its end.
int wholeUtf8(const char* text, int len) {
  int lead = len;
  while (lead > 0 && len - lead < 4 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead == 0) return len;
  unsigned char b = static_cast<unsigned char>(text[lead - 1]);
  int need = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
  return len - (lead - 1) < need ? lead - 1 : len;
}

}  // namespace

Database openJet(const fs::path& file, std::vector<std::string>* warnings, int bindSize) {
  CLocale c;
  PageReads reads;  // outlives the handle, whose stream uses it
  std::unique_ptr<MdbHandle, Closer> mdb(mdb_open(file.c_str(), MDB_NOFLAGS));
  if (!mdb)
    throw Error(SQLITE_CANTOPEN, "La base de datos " + file.string() +
                                     " es un archivo de Access que no se puede leer (¿protegido o dañado?).");
  if (!watchPages(mdb.get(), file, reads))
    throw Error(SQLITE_CANTOPEN, "No se puede abrir la base de datos " + file.string() + ".");
  const std::string damaged = "La base de datos " + file.string() + " está dañada o cortada: ";
  mdb_set_date_fmt(mdb.get(), "%Y-%m-%d %H:%M:%S");
  mdb_set_shortdate_fmt(mdb.get(), "%Y-%m-%d %H:%M:%S");
  // The catalogue is read with mdbtools' own bind size, which its fixed catalogue buffers are made
  // for; ours applies to the user tables only.
  if (!mdb_read_catalog(mdb.get(), MDB_TABLE))
    throw Error(SQLITE_CORRUPT, "No se puede leer el catálogo de " + file.string() + ".");
  if (reads.missing) throw Error(SQLITE_CORRUPT, damaged + "faltan páginas de su catálogo.");
  mdb_set_bind_size(mdb.get(), std::size_t(bindSize));

  Database image = Database::openImage(file.string());
  GPtrArray* catalog = mdb->catalog;
  for (guint i = 0; i < catalog->len; ++i) {
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(catalog, i));
    if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry)) continue;
    std::string name = entry->object_name;
    if (name.rfind("MSys", 0) == 0) continue;
    MdbTableDef* table = mdb_read_table(entry);
    if (reads.missing) {
      if (table) mdb_free_tabledef(table);
      throw Error(SQLITE_CORRUPT, damaged + "no se puede leer la definición de la tabla " + name + ".");
    }
    if (!table) continue;
    std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> guard(table, mdb_free_tabledef);
    mdb_read_columns(table);
    // Access holds at most 255 fields in a table; a definition claiming more is damaged (and would
    // have a buffer of the bind size made for each).
    // mdbtools gives up on a damaged column list part way and still claims every column.
    if (reads.missing || table->num_cols > 255 || !table->columns || table->columns->len != table->num_cols)
      throw Error(SQLITE_CORRUPT, damaged + "no se puede leer la definición de la tabla " + name + ".");
    mdb_rewind_table(table);
    std::vector<std::string> raw, types;
    std::vector<int> colTypes;
    for (guint k = 0; k < table->num_cols; ++k) {
      auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, k));
      raw.push_back(col->name);
      types.push_back(declaredType(col, IS_JET3(mdb.get())));
      colTypes.push_back(col->col_type);
    }
    std::vector<std::vector<char>> buffers(table->num_cols, std::vector<char>(std::size_t(bindSize) + 1));
    std::vector<int> lengths(table->num_cols, 0);
    // OLE, binary and attachment columns are not bound: their values are not kept (NULL), so
    // nothing of an object of any size is copied for them.
    for (guint k = 0; k < table->num_cols; ++k)
      if (colTypes[k] != MDB_OLE && colTypes[k] != MDB_BINARY && colTypes[k] != MDB_COMPLEX)
        mdb_bind_column(table, int(k + 1), buffers[k].data(), &lengths[k]);
    std::vector<std::string> names = columnNames(raw);
    TableLoader load(image, name, names, types);
    std::vector<Value> row(table->num_cols);
    // mdbtools copies a value into its buffer with snprintf: a longer text arrives cut to one byte
    // less than the buffer, possibly inside a character. A text of exactly that length cannot be
    // told from a cut one and counts as cut.
    std::vector<std::size_t> cut(table->num_cols, 0);
    while (mdb_fetch_row(table)) {
      for (guint k = 0; k < table->num_cols; ++k) {
        int len = lengths[k];
        if ((colTypes[k] == MDB_MEMO || colTypes[k] == MDB_TEXT) && len >= bindSize - 1) {
          ++cut[k];
          len = wholeUtf8(buffers[k].data(), len);
        }
        row[k] = cellValue(colTypes[k], buffers[k].data(), len);
      }
      load.add(row);
    }
    if (reads.missing) throw Error(SQLITE_CORRUPT, damaged + "faltan páginas de la tabla " + name + ".");
    load.finish();
    if (warnings)
      for (guint k = 0; k < table->num_cols; ++k)
        if (cut[k])
          warnings->push_back("La base de datos " + file.string() + ": en la tabla " + name + ", campo " + names[k] +
                              ", " + std::to_string(cut[k]) + (cut[k] == 1 ? " texto se leyó cortado" : " textos se leyeron cortados") +
                              " a " + std::to_string(bindSize - 1) + " bytes.");
  }
  image.seal();
  return image;
}

}  // namespace db::sources
