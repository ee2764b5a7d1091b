#include "tabletools/row_union.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/db/sources/table_source.hpp"
#include "platform/ui/ui.hpp"

namespace tabletools {

namespace {

namespace fs = std::filesystem;

// Integer, then real, then text: a column takes the widest kind of its sources.
int kindRank(const std::string& typeWord) {
  if (typeWord == "integer") return 0;
  if (typeWord == "real") return 1;
  return 2;
}
const char* declaredType(int rank) { return rank == 0 ? "INTEGER" : rank == 1 ? "DOUBLE" : "TEXT"; }

std::string fileNameOf(const std::string& path) { return fs::path(base::normalizeSeparators(path)).filename().string(); }

}  // namespace

std::string rowUnionProblem(const RowUnionRequest& r) {
  if (r.sources.empty()) return "No hay tablas que unir.";
  for (std::size_t i = 0; i < r.sources.size(); ++i) {
    const RowUnionSource& s = r.sources[i];
    if (s.path.empty() || s.table.empty() || s.key.empty())
      return "La entrada " + std::to_string(i + 1) + " no tiene base de datos, tabla y clave.";
  }
  try {
    db::checkNewName(r.outputTable);
  } catch (const db::Error& e) {
    return std::string("Tabla de salida: ") + e.what();
  }
  try {
    db::checkNewName(fs::path(base::normalizeSeparators(r.outputDatabase)).stem().string());
  } catch (const db::Error& e) {
    return std::string("Base de datos de salida: ") + e.what();
  }
  switch (db::sniff(r.outputDatabase)) {
    case db::FileKind::Jet:
      return "La base de datos " + r.outputDatabase + " es un archivo de Access: solo se puede leer.";
    case db::FileKind::Other:
      return r.outputDatabase + " no es una base de datos.";
    default:
      break;
  }
  // The output table is replaced: it cannot be one of the tables read.
  for (const RowUnionSource& s : r.sources)
    if (db::equalsNoCase(s.table, r.outputTable) && fs::exists(r.outputDatabase) && db::sameFile(s.path, r.outputDatabase))
      return "La tabla " + s.table + " de " + fileNameOf(s.path) + " es una de las entradas: elija otro nombre para la salida.";
  return {};
}

bool rowUnionOutputExists(const RowUnionRequest& r) {
  if (db::sniff(r.outputDatabase) != db::FileKind::SQLite) return false;
  return db::open(r.outputDatabase, db::Access::ReadOnly).findTable(r.outputTable).has_value();
}

RowUnionResult unionRows(const RowUnionRequest& r) {
  if (const std::string p = rowUnionProblem(r); !p.empty()) throw std::runtime_error(p);

  // Every source is opened and its columns matched before anything is written.
  struct Opened {
    db::Database db;
    std::string table;
    std::vector<std::string> columns;
    std::vector<std::size_t> at;  // each column's place among the output's value columns
  };
  std::vector<Opened> opened;
  std::vector<std::string> names;  // the union, in the order the columns first appear
  std::vector<int> ranks;
  bool wholeKeys = true;
  for (std::size_t i = 0; i < r.sources.size(); ++i) {
    const RowUnionSource& s = r.sources[i];
    ui::progress("Lectura de " + fileNameOf(s.path), (long long)i + 1, (long long)r.sources.size());
    db::Database d = db::openSource(s.path, s.kind);
    const std::optional<std::string> table = d.findTable(s.table);
    if (!table) throw std::runtime_error("La tabla " + s.table + " no está en " + fileNameOf(s.path) + ".");
    Opened o{std::move(d), *table, {}, {}};
    for (const db::ColumnInfo& c : o.db.columns(*table)) {
      if (db::equalsNoCase(c.name, kUnionKeyColumn))
        throw std::runtime_error("La tabla " + *table + " de " + fileNameOf(s.path) + " tiene un campo " + c.name +
                                 ", el nombre de la columna de la clave de tabla.");
      auto found = std::find_if(names.begin(), names.end(), [&](const std::string& n) { return db::equalsNoCase(n, c.name); });
      const std::size_t k = std::size_t(found - names.begin());
      if (found == names.end()) {
        names.push_back(c.name);
        ranks.push_back(kindRank(c.typeWord));
      } else {
        ranks[k] = std::max(ranks[k], kindRank(c.typeWord));
      }
      o.columns.push_back(c.name);
      o.at.push_back(k);
    }
    wholeKeys = wholeKeys && base::parseWhole(s.key).has_value();
    opened.push_back(std::move(o));
  }

  std::vector<db::ColumnDef> defs{{kUnionKeyColumn, wholeKeys ? "INTEGER" : "TEXT"}};
  for (std::size_t k = 0; k < names.size(); ++k) defs.push_back({names[k], declaredType(ranks[k])});
  std::string insert = "INSERT INTO " + db::quoteId(r.outputTable) + " (";
  std::string marks;
  for (std::size_t k = 0; k < defs.size(); ++k) {
    insert += (k ? ", " : "") + db::quoteId(defs[k].name);
    marks += (k ? ", ?" : "?") + std::to_string(k + 1);
  }
  insert += ") VALUES (" + marks + ")";

  // A database made here goes again when the union fails.
  struct NewDatabase {
    std::string file;
    bool kept = false;
    ~NewDatabase() {
      std::error_code ec;
      if (!kept && !file.empty()) fs::remove(file, ec);
    }
  } made{fs::exists(r.outputDatabase) ? std::string() : r.outputDatabase};
  if (!made.file.empty()) db::create(r.outputDatabase);

  RowUnionResult result;
  {
    db::Database out = db::open(r.outputDatabase);
    db::Transaction tx = out.transaction();
    if (auto old = out.findTable(r.outputTable)) db::dropTable(out, *old);
    db::createTable(out, r.outputTable, defs);
    for (std::size_t i = 0; i < opened.size(); ++i) {
      Opened& o = opened[i];
      ui::progress("Renglones de " + o.table, (long long)i + 1, (long long)opened.size());
      const db::Value key = wholeKeys ? db::Value(*base::parseWhole(r.sources[i].key)) : db::Value(r.sources[i].key);
      if (o.columns.empty()) continue;
      std::string select;
      for (const std::string& c : o.columns) select += (select.empty() ? "SELECT " : ", ") + db::quoteId(c);
      db::Cursor c = o.db.query(select + " FROM " + db::quoteId(o.table) + " ORDER BY " + o.db.rowKey(o.table));
      while (c.next()) {
        db::Params p(defs.size());
        p[0] = key;
        for (std::size_t j = 0; j < o.columns.size(); ++j) {
          db::Value v = c.value(int(j));
          // A number in a column widened to text reads as it was shown: 1001, not 1001.0.
          if (ranks[o.at[j]] == 2 && v.isNumber()) v = db::Value(v.toText());
          p[o.at[j] + 1] = std::move(v);
        }
        out.exec(insert, p);
        ++result.rows;
      }
    }
    tx.commit();
  }
  made.kept = true;
  for (const db::ColumnDef& d : defs) result.columns.push_back(d.name);
  return result;
}

}  // namespace tabletools
