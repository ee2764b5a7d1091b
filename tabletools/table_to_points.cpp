#include "tabletools/table_to_points.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "gisattr/agreement.hpp"
#include "gisattr/field_numbers.hpp"
#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/ui.hpp"

namespace tabletools {

namespace {

using db::quoteId;

const char* kScratchTable = "~$~tmp";

// A coordinate field read as a number: a text with a decimal comma is one (the fields are checked
// before anything is written, so no other text reaches the expression).
// Under the convention its check settled.
std::string num(const std::string& field, const gisattr::FieldConventions& conventions = {}) {
  return conventions.num(field);
}

std::string term(const std::string& sign, const std::string& field, const gisattr::FieldConventions& conventions) {
  std::string f = num(field, conventions);
  return sign + "*Abs(iif(" + f + " IS NULL,0," + f + "))";
}

double parseBound(const std::string& text, const char* what) {
  auto v = base::parseTyped(text);
  if (std::string p = base::typedProblem(text); !v && !p.empty())
    throw std::runtime_error(std::string("El límite ") + what + " (" + text + ") " + p);
  if (!v) throw std::runtime_error(std::string("El límite ") + what + " (" + text + ") no es un número.");
  return *v;
}

// Line 13 of a reference-system file holds the units after its 14-character label.
std::string refUnits(const std::string& ref) {
  if (base::equalsNoCase(ref, "plane")) return "m";
  auto lines = base::readTextLines(ref);
  if (lines.size() < 13 || lines[12].size() < 14)
    throw std::runtime_error("El archivo de sistema de referencia " + ref +
                             " no tiene la línea de unidades (línea 13).");
  std::string u = lines[12].substr(14);
  while (!u.empty() && (u.back() == ' ' || u.back() == '\r')) u.pop_back();
  return u;
}

void checkParameter(const std::string& text, const char* what) {
  if (text.find('*') != std::string::npos)
    throw std::runtime_error(std::string(what) + " no puede contener \"*\": " + text);
}

std::string requireColumn(db::Database& d, const std::string& table, const std::string& field) {
  auto c = d.findColumn(table, field);
  if (!c) throw std::runtime_error("La tabla " + table + " no tiene el campo " + field + ".");
  return *c;
}

}  // namespace

std::string coordinateExpression(const AxisSpec& axis, bool isX, const gisattr::FieldConventions& conventions) {
  const std::string f1 = num(axis.field1, conventions);
  std::string sign;
  if (!axis.orientation.empty()) {
    std::string o = "UCase(" + quoteId(axis.orientation) + ")";
    sign = isX ? "iif(" + o + " IN ('O','W'),-1,1)" : "iif(" + o + " = 'S',-1,1)";
  } else if (axis.positive && axis.negative) {
    // The value's own sign (1 for empty or zero): also when the boxes are hidden.
    sign = "iif((" + f1 + " IS NULL) OR (" + f1 + " = 0),1,Div(" + f1 + ",Abs(" + f1 + ")))";
  } else if (axis.negative) {
    sign = "-1";
  } else {
    sign = "1";
  }
  sign = "(" + sign + ")";
  if (!axis.degrees) return term(sign, axis.field1, conventions);
  std::string v = "Round(" + term(sign, axis.field1, conventions);
  if (!axis.minutes.empty()) {
    v += "+Div(" + term(sign, axis.minutes, conventions) + ",60)";
    if (!axis.seconds.empty()) return v + "+Div(" + term(sign, axis.seconds, conventions) + ",3600),5)";
    return v + ",4)";
  }
  return v + "," + std::to_string(axis.degreesDecimals) + ")";
}

namespace {

std::string shownNumber(double v) { return base::formatGeneral(v, 10); }

// "la fila 3 (Clave 17)": a row by its place in the table and its link value when there is one.
std::string rowName(std::size_t index, const std::string& linkField, const std::string& linkValue) {
  std::string out = "la fila " + std::to_string(index + 1);
  if (!linkField.empty() && !linkValue.empty()) out += " (" + linkField + " " + linkValue + ")";
  return out;
}

std::string refShown(const std::string& ref) {
  if (base::equalsNoCase(ref, "plane")) return ref;
  std::string n = base::normalizeSeparators(ref);
  n = n.substr(n.find_last_of('/') == std::string::npos ? 0 : n.find_last_of('/') + 1);
  if (n.size() > 4 && base::equalsNoCase(n.substr(n.size() - 4), ".ref")) n.resize(n.size() - 4);
  return n;
}

}  // namespace

std::string rectangleSystemProblem(const TableToPoints& rq) {
  if (!rq.rectangle || rq.rectangle->extentFile.empty()) return {};
  gis::Frame output;
  output.refSystem = rq.outputRef;
  return gisattr::systemMismatch(
      {"el límite de zona", rq.rectangle->extentFile + (rq.rectangle->extentIsRaster ? ".rst" : ".vct")},
      {"el sistema de georeferencia del resultado", "", output},
      "el rectángulo se tomaría en el sistema del resultado y no sería el del límite",
      "Elija como sistema de georeferencia del resultado el del límite, o un límite en el sistema del resultado.");
}

std::vector<std::string> coordinateQuestions(db::Database& input, const TableToPoints& rq) {
  std::vector<std::string> out;
  auto table = input.findTable(rq.table);
  if (!table || rq.x.field1.empty() || rq.y.field1.empty()) return out;
  const std::string units = refUnits(rq.inputRef);
  const bool projected = !base::equalsNoCase(units, "deg") && !base::equalsNoCase(units, "degrees");
  std::string link = rq.linkField;
  if (link == kAutoNumber) link.clear();
  if (!link.empty()) {
    auto found = input.findColumn(*table, link);
    link = found ? *found : std::string();
  }
  for (const AxisSpec* axis : {&rq.x, &rq.y}) {
    const bool isX = axis == &rq.x;
    const std::string field = requireColumn(input, *table, axis->field1);
    gisattr::TableRows all;
    all.table = *table;
    const db::Convention convention = gisattr::fieldConvention(input, all, field);
    db::Cursor cur = input.query("SELECT " + quoteId(field) + (link.empty() ? "" : ", " + quoteId(link)) + " FROM " +
                                 quoteId(*table) + " ORDER BY rowid");
    std::vector<std::pair<double, std::string>> rows;  // value (NaN when none), link value
    while (cur.next()) {
      // Read by the one reader, as the conversion reads it (a value that is none asks nothing).
      const db::NumberRead v = db::readNumber(cur.value(0), convention);
      rows.emplace_back(v.kind == db::NumberRead::Kind::Number ? v.value : std::nan(""),
                        link.empty() ? std::string() : cur.value(1).toText());
    }
    const std::string axisName = isX ? "X" : "Y";
    const bool fixed = axis->orientation.empty() && axis->positive != axis->negative;
    if (fixed) {
      const double sign = axis->positive ? 1 : -1;
      const std::string box = isX ? (axis->positive ? "Este" : "Oeste") : (axis->positive ? "Norte" : "Sur");
      bool signedValues = false;
      for (const auto& r : rows) signedValues = signedValues || r.first < 0;
      if (projected || signedValues) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
          const double v = rows[i].first;
          if (std::isnan(v) || v == 0 || (v > 0) == (sign > 0)) continue;
          const std::string row = rowName(i, link, rows[i].second);
          const std::string change = shownNumber(v) + " a " + shownNumber(-v);
          if (projected)
            out.push_back("El sistema de referencia " + refShown(rq.inputRef) + " es proyectado (unidades " + units +
                          ") y la casilla \"" + box + "\" da a " + axisName + " el signo del hemisferio: " + row +
                          " pasaría de " + change + ". ¿Convertir así?");
          else
            out.push_back("Los valores de " + field + " ya llevan su signo y la casilla \"" + box +
                          "\" lo cambia: " + row + " pasaría de " + change + ". ¿Convertir así?");
          break;
        }
      }
    }
    if (axis->degrees && axis->minutes.empty()) {
      const int decimals = axis->degreesDecimals;
      const double scale = std::pow(10.0, decimals);
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const double v = rows[i].first;
        if (std::isnan(v)) continue;
        const double rounded = std::round(v * scale) / scale;
        if (std::abs(rounded - v) <= 1e-9 * std::max(1.0, std::abs(v))) continue;
        // The value written, with the sign the boxes give it (an orientation field's is unknown here).
        double written = std::abs(rounded);
        if (!axis->orientation.empty() || (axis->positive && axis->negative)) written = rounded;
        else if (!axis->positive) written = -written;
        out.push_back("Los grados sin minutos se redondean a " + std::to_string(decimals) +
                      (decimals == 1 ? " decimal" : " decimales") + " y " + field + " tiene más: " +
                      rowName(i, link, rows[i].second) + " pasaría de " + shownNumber(v) + " a " +
                      shownNumber(written) + ". ¿Convertir así?");
        break;
      }
    }
  }
  return out;
}

std::string tableRowsProblem(db::Database& input, const TableToPoints& rq, gisattr::FieldConventions* conventions) {
  gisattr::FieldConventions settled;
  if (!conventions) conventions = &settled;
  if (rq.x.field1.empty() || rq.y.field1.empty()) return "Llenar todos los campos en blanco.";
  auto inputTable = input.findTable(rq.table);
  if (!inputTable) return "No existe la tabla " + rq.table + ".";
  // A table without rows, or whose rows all lack a coordinate, would make an empty collection in
  // place of an existing one; a field whose values are not numbers cannot be a coordinate.
  if (input.rowCount(*inputTable) == 0)
    return "La tabla " + *inputTable + " no tiene registros: no hay puntos que convertir.";
  std::vector<std::string> fields;
  std::size_t yAt = 0;  // where Y's first field stands in `fields`
  for (const AxisSpec* a : {&rq.x, &rq.y}) {
    if (a == &rq.y) yAt = fields.size();
    fields.push_back(requireColumn(input, *inputTable, a->field1));
    if (a->degrees && !a->minutes.empty()) {
      fields.push_back(requireColumn(input, *inputTable, a->minutes));
      if (!a->seconds.empty()) fields.push_back(requireColumn(input, *inputTable, a->seconds));
    }
  }
  const bool autoNumber =
      rq.build != Build::Hydrocycle && (rq.linkField.empty() || rq.linkField == kAutoNumber);
  gisattr::TableRows rows;
  rows.table = *inputTable;
  std::optional<std::string> link;
  if (!autoNumber) link = input.findColumn(*inputTable, rq.linkField);
  if (link) rows.keys.push_back(*link);
  if (std::string p = gisattr::numbersProblem(input, rows, fields, conventions); !p.empty()) return p;
  const std::string x = num(fields[0], *conventions), y = num(fields[yAt], *conventions);
  const std::string withXY = x + " IS NOT NULL AND " + y + " IS NOT NULL";
  if (input.scalar("SELECT count(*) FROM " + quoteId(*inputTable) + " WHERE " + withXY).integer() == 0)
    return "Ningún registro de la tabla " + *inputTable + " tiene X y Y: no hay puntos que convertir.";
  // The link field gives the points their identifiers, which the vector holds as whole numbers: on
  // every row that makes a point it holds one ("17", "17,0"); a text ("E-03") or an empty value would
  // make a point without identifier.
  if (link) {
    gisattr::TableRows points;
    points.table = *inputTable;
    points.where = withXY;
    if (std::string p = gisattr::identifiersProblem(input, points, *link, false, conventions); !p.empty()) return p;
  }
  return {};
}

TableToPointsResult convertTableToPoints(db::Database& input, const TableToPoints& rq) {
  const std::string W = rq.workingFolder;
  const std::string name = rq.outputName;
  if (rq.table.empty() || name.empty() || rq.x.field1.empty() || rq.y.field1.empty())
    throw std::runtime_error("Llenar todos los campos en blanco.");
  db::checkNewName(name);
  checkParameter(name, "El nombre de salida");
  checkParameter(rq.inputRef, "El sistema de referencia");
  checkParameter(rq.outputRef, "El sistema de referencia");
  if (const std::string p = rectangleSystemProblem(rq); !p.empty()) throw std::runtime_error(p);
  const bool hydro = rq.build == Build::Hydrocycle;
  // Hydrocycle's build has no "Autonumérica": its link list holds only the table's fields.
  if (hydro && rq.linkField.empty()) throw std::runtime_error("Llenar todos los campos en blanco.");
  const bool autoNumber = !hydro && (rq.linkField.empty() || rq.linkField == kAutoNumber);
  const std::string L0 = autoNumber ? kAutoLinkField : rq.linkField;

  // Everything typed is checked before anything is written.
  std::optional<std::array<double, 4>> typedBounds;
  if (rq.rectangle && rq.rectangle->extentFile.empty()) {
    const Rectangle& r = *rq.rectangle;
    if (!r.minX.empty() && !r.maxX.empty() && !r.minY.empty() && !r.maxY.empty())
      typedBounds = std::array<double, 4>{parseBound(r.minX, "X mínimo"), parseBound(r.maxX, "X máximo"),
                                          parseBound(r.minY, "Y mínimo"), parseBound(r.maxY, "Y máximo")};
  }
  const std::string units = refUnits(rq.inputRef);
  auto inputTable = input.findTable(rq.table);
  if (!inputTable) throw std::runtime_error("No existe la tabla " + rq.table + ".");

  // The table is read here, before anything is written.
  gisattr::FieldConventions conventions;
  if (std::string p = tableRowsProblem(input, rq, &conventions); !p.empty()) throw std::runtime_error(p);
  long long dropped = 0;
  {
    const auto none = [](const db::Value& v) { return db::readNumber(v).kind == db::NumberRead::Kind::None; };
    db::Cursor c = input.query("SELECT " + quoteId(requireColumn(input, *inputTable, rq.x.field1)) + ", " +
                               quoteId(requireColumn(input, *inputTable, rq.y.field1)) + " FROM " +
                               quoteId(*inputTable));
    while (c.next())
      if (none(c.value(0)) || none(c.value(1))) ++dropped;
  }

  gis::Engine& gis = gis::Engine::instance();
  const std::string vlx = rq.vlxPath.empty() ? W + name + ".vlx" : rq.vlxPath;

  const bool projected = !base::equalsNoCase(rq.inputRef, rq.outputRef);
  const long long steps = projected ? 4 : 3;
  ui::progress("Lectura de la tabla " + rq.table, 1, steps);
  // The scratch copy: every source kind is read the same way from here on.
  const std::string scratchPath = W + "~$~tmp.mdb";
  if (!base::resolveExisting(scratchPath)) db::create(scratchPath);
  {
    db::Database s = db::open(scratchPath);
    db::dropTable(s, kScratchTable);
  }
  {
    auto out = input.attach(scratchPath);
    db::selectInto(input, kScratchTable, "SELECT * FROM " + quoteId(*inputTable) + " ORDER BY " + input.rowKey(*inputTable), {}, {},
                   out.schema());
  }
  auto scratch = std::make_optional(db::open(scratchPath));
  db::Database& s = *scratch;
  const std::string T = kScratchTable;
  const std::string qT = quoteId(T);

  if (autoNumber) {
    if (auto old = s.findColumn(T, kAutoLinkField)) s.exec("ALTER TABLE " + qT + " DROP COLUMN " + quoteId(*old));
    db::numberRows(s, T, kAutoLinkField);
  }
  const std::string L = requireColumn(s, T, L0);

  AxisSpec ax = rq.x, ay = rq.y;
  ax.field1 = requireColumn(s, T, ax.field1);
  ay.field1 = requireColumn(s, T, ay.field1);
  for (AxisSpec* a : {&ax, &ay}) {
    if (!a->minutes.empty()) a->minutes = requireColumn(s, T, a->minutes);
    if (!a->seconds.empty()) a->seconds = requireColumn(s, T, a->seconds);
    if (!a->orientation.empty()) a->orientation = requireColumn(s, T, a->orientation);
    if (!a->degrees) a->minutes.clear(), a->seconds.clear();
    if (a->minutes.empty()) a->seconds.clear();
  }

  // Rows without a coordinate make no point (a missing Y is not 0).
  s.exec("DELETE FROM " + qT + " WHERE " + num(ax.field1, conventions) + " IS NULL OR " +
         num(ay.field1, conventions) + " IS NULL");

  // Hydrocycle's build always writes the coordinates into LngDcm and LttDcm, added at the end of the
  // table's fields when missing.
  std::string X = hydro || !ax.minutes.empty() ? "LngDcm" : ax.field1;
  std::string Y = hydro || !ay.minutes.empty() ? "LttDcm" : ay.field1;
  for (std::string* f : {&X, &Y}) {
    if (auto c = s.findColumn(T, *f))
      *f = *c;
    else
      db::addColumn(s, T, {*f, "Float"});
  }
  s.exec("UPDATE " + qT + " SET " + quoteId(X) + " = " + coordinateExpression(ax, true, conventions) + ", " +
         quoteId(Y) + " = " + coordinateExpression(ay, false, conventions));

  std::optional<std::array<double, 4>> bounds;
  // The rectangle lies in the output system: it is brought into the table's system first.
  if (rq.rectangle) {
    std::optional<std::array<double, 4>> b = typedBounds;
    if (!rq.rectangle->extentFile.empty()) {
      std::string base = rq.rectangle->extentFile;
      checkParameter(base, "El archivo de límite");
      if (rq.rectangle->extentIsRaster && hydro) {
        // Every cell of the raster becomes 1 and the one region its outline.
        auto docValue = [&](int code) {
          std::string text = gis.ReadRasterDocField(base + ".rdc", code);
          auto v = base::parseNumber(text);
          if (!v) throw std::runtime_error("El raster " + base + ".rst no documenta su valor mínimo y máximo.");
          return *v;
        };
        const double lo = docValue(13) - 1, hi = docValue(14) + 1;
        gis.runModule("Reclass", {"I", base + ".rst", "~$~ExtOut.rst", "2", "1", base::formatGeneral(lo),
                                  base::formatGeneral(hi), "-9999", "1"});
        gis.runModule("Polyvec", {"~$~ExtOut.rst", "1", "~$~ExtOut.vct", "Y", "0"});
        base = W + "~$~ExtOut";
      } else if (rq.rectangle->extentIsRaster) {
        gis.runModule("Initial", {"~$~ExtOut.rst", "3", "1", "0", "1", base + ".rst"});
        gis.runModule("Polyvec", {"~$~ExtOut.rst", "1", "~$~ExtOut.vct", "N"});
        base = W + "~$~ExtOut";
      }
      gis.runModule("Project", {"2", base + ".vct", rq.outputRef, "~$~ExtInp.vct", rq.inputRef});
      std::array<double, 4> fb{};
      gis.GetVectorBounds(W + "~$~ExtInp.vct", fb[0], fb[1], fb[2], fb[3]);
      b = fb;
    }
    bounds = b;
    if (b)
      s.exec("DELETE FROM " + qT + " WHERE (" + num(X) + " < ?1) OR (" + num(X) + " > ?2) OR (" + num(Y) +
                 " < ?3) OR (" + num(Y) + " > ?4)",
             {(*b)[0], (*b)[1], (*b)[2], (*b)[3]});
  }

  // Point ids must be whole numbers; an empty one would make a point without id.
  long long nulls = s.scalar("SELECT count(*) FROM " + qT + " WHERE " + quoteId(L) + " IS NULL").integer();
  if (nulls > 0)
    throw std::runtime_error("El campo clave " + L + " está vacío en " + std::to_string(nulls) +
                             " registros: no se puede usar como identificador de los puntos.");
  // Identifiers written as text ("17", "17,0") become the numbers they read as.
  s.exec("UPDATE " + qT + " SET " + quoteId(L) + " = " + conventions.num(L) + " WHERE typeof(" + quoteId(L) +
         ") = 'text'");
  db::alterColumnType(s, T, L, "int");

  // Point text "x y id", six decimals.
  const std::string xyz = W + "~$~XYZ.txt";
  std::string text;
  long long points = 0;
  {
    // A text field given as X or Y keeps the coordinate written into it as a text.
    db::Cursor c = s.query("SELECT " + num(X) + ", " + num(Y) + ", " + quoteId(L) + " FROM " + qT +
                           " ORDER BY " + s.rowKey(T));
    while (c.next()) {
      auto xv = c.value(0).number(), yv = c.value(1).number();
      if (!xv || !yv)
        throw std::runtime_error("Una coordenada del registro con clave " + c.value(2).toText() +
                                 " no es un número.");
      text += base::formatFixed(*xv, 6) + " " + base::formatFixed(*yv, 6) + " " + c.value(2).toText() + "\r\n";
      ++points;
    }
  }
  if (points == 0) {
    // The rectangle left no row: nothing replaces an existing collection, nothing is left behind.
    scratch.reset();
    std::error_code ec;
    std::filesystem::remove(scratchPath, ec);
    throw std::runtime_error("Ningún registro de la tabla " + *inputTable +
                             " queda dentro del rectángulo: no hay puntos que convertir.");
  }
  base::writeFileAtomically(xyz, text);

  // The result table: link field, X and Y first, then every other field in table order; in
  // hydrocycle's build the table's own order, LngDcm and LttDcm last when they were added.
  const std::string D = W + name + ".mdb";
  if (!base::resolveExisting(D)) db::create(D);
  std::string select;
  if (hydro) {
    for (const auto& c : s.columns(T)) select += (select.empty() ? "SELECT " : ", ") + quoteId(c.name);
  } else {
    select = "SELECT " + quoteId(L) + ", " + quoteId(X) + ", " + quoteId(Y);
    for (const auto& c : s.columns(T))
      if (!db::equalsNoCase(c.name, L) && !db::equalsNoCase(c.name, X) && !db::equalsNoCase(c.name, Y))
        select += ", " + quoteId(c.name);
  }
  select += " FROM " + qT + " ORDER BY " + s.rowKey(T);
  {
    auto out = s.attach(D);
    auto tx = s.transaction();
    db::dropTable(s, name, out.schema());
    db::selectInto(s, name, select, {}, {}, out.schema());
    tx.commit();
  }

  const std::string linkField = L;
  ui::progress("Colección " + name, 2, steps);
  scratch.reset();  // closed before the cleanup removes its file
  gisattr::CreateVlx(vlx, name, name, name, linkField);

  const std::string inRef = rq.inputRef, outRef = rq.outputRef;
  ui::progress("Vector de puntos " + name, 3, steps);
  if (projected) {
    // Parameters go as a list: names and the units text read from a reference-system file can
    // never split into extra parameters.
    gis.runModule("XYZIdris", {"1", "1", "~$~XYZ.txt", name + "Inp.vct", inRef, units, "1.0"}, "Puntos");
    ui::progress("Proyección de los puntos a " + outRef, 4, steps);
    gis.runModule("Project", {"2", name + "Inp.vct", inRef, name + ".vct", outRef}, "Puntos");
  } else {
    gis.runModule("XYZIdris", {"1", "1", "~$~XYZ.txt", name + ".vct", inRef, units, "1.0"}, "Puntos");
  }
  if (hydro) {
    // That build leaves its "~$~" files in W; only the scratch copy, which it did not make, goes.
    std::error_code ec;
    std::filesystem::remove(scratchPath, ec);
  } else if (!rq.keepTemporaries) {
    gisattr::DeleteTmp(W, "~$~");
  }

  TableToPointsResult r;
  r.droppedRows = dropped;
  r.bounds = bounds;
  r.vlxPath = vlx;
  r.vectorPath = W + name + ".vct";
  r.linkField = linkField;
  r.points = points;
  return r;
}

}  // namespace tabletools
