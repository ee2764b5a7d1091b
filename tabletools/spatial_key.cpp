#include "tabletools/spatial_key.hpp"

#include <stdexcept>

#include "gisattr/field_numbers.hpp"
#include "platform/db/database.hpp"

namespace tabletools {

SpatialKey spatialKey(db::Database& input, const std::string& table, const std::vector<std::string>& levels) {
  if (levels.empty()) throw std::runtime_error("Hay que seleccionar campos para el parámetro \"Espacio\".");
  const std::vector<db::ColumnInfo> columns = input.columns(table);
  auto column = [&](const std::string& name) -> const db::ColumnInfo& {
    for (const auto& c : columns)
      if (db::equalsNoCase(c.name, name)) return c;
    throw std::runtime_error("La tabla " + table + " no tiene el campo " + name + ".");
  };
  // Each level is read through the one reader, and holds whole numbers or nothing: a text ("n/d",
  // "E-03") or a fraction ("12,5") would count its record to no entity, or to another one.
  // Each is read under the convention its check settled ("2,0" beside "1.205" is 1205).
  gisattr::TableRows rows;
  rows.table = input.findTable(table).value_or(table);
  gisattr::FieldConventions conventions;
  for (const std::string& l : levels)
    if (std::string p = gisattr::identifiersProblem(input, rows, column(l).name, true, &conventions); !p.empty())
      throw std::runtime_error(p);
  SpatialKey key;
  key.expression = "(" + conventions.num(column(levels[0]).name) + " * 1)";
  std::string names = levels[0];
  for (size_t i = 1; i < levels.size(); ++i) {
    const db::ColumnInfo& c = column(levels[i]);
    const std::string f = db::quoteId(c.name);
    int digits = 0;
    if (c.typeWord == "integer" || c.typeWord == "real") {
      digits = int(input.scalar("SELECT Max(" + f + ") FROM " + db::quoteId(table)).toText().size());
    } else {
      db::Value longest = input.scalar("SELECT Max(length(" + f + ")) FROM " + db::quoteId(table));
      digits = longest.isInteger() ? int(longest.integer()) : 0;
    }
    if (digits > 18) throw std::runtime_error("Los valores del campo " + c.name + " son demasiado largos para una clave.");
    long long factor = 1;
    for (int d = 0; d < digits; ++d) factor *= 10;
    key.widths.push_back(digits);
    key.expression = "(" + key.expression + " * " + std::to_string(factor) + " + " + conventions.num(c.name) + ")";
    names += ", " + levels[i];
  }
  db::Cursor range = input.query("SELECT Min(" + key.expression + "), Max(" + key.expression + ") FROM " + db::quoteId(table));
  if (range.next()) {
    for (int i = 0; i < 2; ++i) {
      std::optional<double> v = range.value(i).number();
      if (v && (*v > 2147483647.0 || *v < -2147483647.0))
        throw std::runtime_error("La clave espacial formada con los campos " + names +
                                 " pasa del límite de los identificadores (2147483647).");
    }
  }
  return key;
}

}  // namespace tabletools
