/*
 * Carries out the shared routines by driving the GIS engine's modules, the text files they read
 * and write, and the station databases. Vectors are exported to text with Convert, edited line by
 * line and converted back: OrientLine reverses one line and MergeRstPolygons joins the polygons of
 * several rasters. Zone lists come from Extract and become one values file per zone. The station
 * split first reads a collection's link file, then checks every value with stationValuesProblem
 * before it writes anything. Only after that does it build the new database and the values files.
 */
#include "hydrocycle/HdrCcl_Utl.hpp"

#include <cmath>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "gisattr/cleanup.hpp"
#include "gisattr/field_numbers.hpp"
#include "gisattr/gisattr.hpp"
#include "gisattr/vlx_lines.hpp"
#include "hydrocycle/names.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/grid_frame.hpp"
#include "platform/gis/zone_listing.hpp"

namespace hydrocycle {
namespace {

namespace fs = std::filesystem;

using gis::engine;

// The text after the last ":" of a line, blanks trimmed.
std::string afterLastColon(const std::string& line) {
  // Without a colon the whole line is kept. Only spaces are trimmed: "Number of Points   :  4"
  // gives "4", and a line of blanks after its colon gives "".
  std::size_t colon = line.rfind(':');
  std::string rest = colon == std::string::npos ? line : line.substr(colon + 1);
  std::size_t b = rest.find_first_not_of(' ');
  std::size_t e = rest.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : rest.substr(b, e - b + 1);
}

// A text that base::parseNumber refuses becomes an exception whose message names `where`, so the
// caller's file and line reach the user.
double numberOf(const std::string& text, const std::string& where) {
  auto v = base::parseNumber(text);
  if (!v) throw std::runtime_error(where + ": '" + text + "' is not a number");
  return *v;
}

// "X Y" of a vertex text.
void vertexOf(const std::string& text, const std::string& where, double& x, double& y) {
  // A missing second token leaves its string empty, and numberOf then throws rather than returning
  // a vertex with a zero in it.
  std::istringstream in(text);
  std::string xs, ys;
  in >> xs >> ys;
  x = numberOf(xs, where);
  y = numberOf(ys, where);
}

// Callers pass the 1-based line number, that is the vector index plus one.
std::string fileLine(const std::string& file, std::size_t lineNo) {
  return file + " line " + std::to_string(lineNo);
}

// The lines of a file that is expected to hold at least `need` lines.
std::vector<std::string> readAtLeast(const std::string& file, std::size_t need) {
  // Throws before callers index fixed lines, so vxp[14] and vxp[15] below are in range once 16
  // lines are required.
  std::vector<std::string> lines = base::readTextLines(file);
  if (lines.size() < need)
    throw std::runtime_error(file + ": " + std::to_string(lines.size()) + " lines, at least " +
                             std::to_string(need) + " expected");
  return lines;
}

// Compares without copying, and a line shorter than the prefix is never a match.
bool startsWith(const std::string& s, std::string_view prefix) {
  return s.size() >= prefix.size() && std::string_view(s).substr(0, prefix.size()) == prefix;
}

}  // namespace

void TfrmUtl::DeleteTmpFiles(const std::string& folder) { gisattr::DeleteTmpFiles(folder); }


// For zones 3, 7 and 9, countZones gives 3 and count becomes 4, so the zones take entries 1 to 3.
void TfrmUtl::CountIds(const std::string& workingFolder, const std::string& raster, int& count, std::string& name) {
  name = "~$~IdWsh";
  engine().runModule("Extract", {raster, raster, "1", "1", name + ".avl"});
  // The background keeps its place in the count whether or not the raster has 0 cells, so the
  // zones are always entries 1 to count - 1.
  count = int(gis::countZones(workingFolder + name + ".avl")) + 1;
}

void TfrmUtl::CreateIdAvl(const std::string& workingFolder, const std::string& name, int count,
                          std::vector<long long>& ids) {
  const std::string file = workingFolder + name + ".avl";
  const std::vector<gis::ZoneValue> zones = gis::readZoneListing(file);
  // std::max keeps a count of 0 or below from wrapping the unsigned subtraction: count 0 gives
  // wanted 0.
  const std::size_t wanted = std::size_t(std::max(count, 1)) - 1;
  if (zones.size() < wanted)
    throw std::runtime_error(file + ": " + std::to_string(zones.size()) + " zones, at least " +
                             std::to_string(wanted) + " expected");
  // Slot 0 stays 0 so that ids[k] lines up with the file suffix k.
  ids.assign(wanted + 1, 0);  // ids[0] stands for the background
  // Zones are taken in the order the listing gives them.
  for (std::size_t k = 1; k <= wanted; ++k) ids[k] = zones[k - 1].zone;
  // Counts of 1 or less write no files.
  for (int k = 1; k < count; ++k) {
    const std::string id = std::to_string(ids[std::size_t(k)]);
    const std::string stem = workingFolder + name + "_" + std::to_string(k);
    // Each file maps the zone's identifier to itself in its single record.
    base::writeTextLines(stem + ".avl", {id + " " + id});
    // The documentation declares 1 record and 2 integer fields whose minimum and maximum both
    // equal the identifier.
    base::writeTextLines(stem + ".adc",
                         {"file format : IDRISI Values A.1", "file title  :", "file type   : ascii",
                          "records     : 1", "fields      : 2", "field 0     : idr_id", "data type   : integer",
                          "format      : 0", "min. value  : " + id, "max. value  : " + id,
                          "display min : " + id, "display max : " + id, "value units : identifiers",
                          "value error : unknown", "flag value  : none", "flag def n  : na", "legend cats : 0",
                          "field 1     : values", "data type   : Integer", "format      : 0",
                          "min. value  : " + id, "max. value  : " + id, "display min : " + id,
                          "display max : " + id, "value units : unspecified", "value error : unknown",
                          "flag value  : none", "flag def n  : na", "legend cats : 0"});
  }
}

void TfrmUtl::ReadVlxInfo(const std::string& vlxFile, std::string& vector, std::string& database,
                          std::string& table, std::string& linkField) {
  // Leaves all four outputs as the caller had them.
  if (vlxFile.empty()) return;
  std::string file = vlxFile, folder, bare, ext = ".vlx";
  // The file name as PthFNmExt leaves it is the one that is read; `folder` and `bare` are not used
  // afterwards.
  gisattr::PthFNmExt(file, folder, bare, ext);
  // The link file must hold at least 5 lines, and parseLinkFileLines picks the values from them.
  const gisattr::LinkFileValues values = gisattr::parseLinkFileLines(readAtLeast(file, 5));
  // Vector and database names lose their folder and extension, but table and link field are kept
  // as written.
  auto bareOf = [](std::string text) {
    std::string f, b, e;
    gisattr::PthFNmExt(text, f, b, e);
    return b;
  };
  vector = bareOf(values.vector);
  database = bareOf(values.database);
  table = values.table;
  linkField = values.linkField;
}

// `count` always equals lines.size().
void TfrmUtl::ReadLines(const std::string& file, int& count, std::vector<std::string>& lines) {
  lines = base::readTextLines(file);
  count = int(lines.size());
}

void TfrmUtl::OrientLine(const std::string& lineVector, const std::string& outputVector, double& x, double& y) {
  const std::string w = engine().GetWorkingFolder();
  // Exports the line to the text file ~$~RvrVxp.vxp in the working folder, which is read back
  // below.
  engine().runModule("Convert", {lineVector, "~$~RvrVxp.vxp", "V", "2", "1", "2"});
  const std::string exportFile = w + "~$~RvrVxp.vxp";
  std::vector<std::string> vxp = readAtLeast(exportFile, 16);
  const double n = numberOf(afterLastColon(vxp[14]), fileLine(exportFile, 15));
  const std::size_t last = 15 + std::size_t(n) - 1;  // index of line 15 + n
  // A count below 1, or one that reaches past the file, stops before any line is written.
  if (n < 1 || last >= vxp.size())
    throw std::runtime_error(fileLine(exportFile, 15) + ": vertex count does not match the file");
  double fx = 0, fy = 0;
  vertexOf(afterLastColon(vxp[15]), fileLine(exportFile, 16), fx, fy);
  // The caller's x and y are truncated in place, as the header promises.
  x = std::trunc(x);
  y = std::trunc(y);
  // If the first vertex already lies at the start point, the export is converted back unchanged.
  if (std::trunc(fx) == x && std::trunc(fy) == y) {
    engine().runModule("Convert", {exportFile, outputVector, "V", "2", "2", "2"});
    return;
  }
  std::vector<std::string> out(vxp.begin(), vxp.begin() + 15);
  const std::string& lastLine = vxp[last];
  // The old last vertex moves under the "Coordinates (X,Y)" label. substr starts at the colon, so
  // the colon is kept.
  out.push_back("Coordinates (X,Y)  " + lastLine.substr(lastLine.rfind(':')));
  // A one-vertex line is its own reverse: its one vertex is written once, under its count of 1.
  if (last > 15) {
    // Copies the middle vertices backwards. With n = 4 that gives indices 17 and 16, and the
    // unsigned i never wraps because the loop stops at 16.
    for (std::size_t i = last - 1; i >= 16; --i) out.push_back(vxp[i]);
    // The old first vertex closes the list, written with a blank label.
    out.push_back("                   :" + vxp[15].substr(vxp[15].rfind(':') + 1));
  }
  base::writeTextLines(w + "~$~rvr_1.vxp", out);
  engine().runModule("Convert", {w + "~$~rvr_1.vxp", outputVector, "V", "2", "2", "2"});
}

void TfrmUtl::MergeRstPolygons(const std::string& output, const std::string& folder, int lineCount,
                               const std::vector<std::string>& lines) {
  const std::string w = engine().GetWorkingFolder();
  // The output name is checked before any module runs.
  requireFileName(output, "Vector");
  std::vector<std::string> header;
  // Each feature block without its "Feature Number" line, in group order.
  std::vector<std::vector<std::string>> blocks;
  // lines[0] holds the count, so the rasters are entries 1 to last - 1. lineCount 4 with only 3
  // lines gives rasters 1 and 2.
  const int last = std::min<int>(lineCount, int(lines.size()));
  for (int k = 1; k < last; ++k) {
    const std::string r = lines[std::size_t(k)];
    requireFileName(r, "Raster del grupo");
    // Each raster is polygonised to ~$~r.vct and exported to ~$~r.vxp.
    engine().runModule("PolyVec", {folder + r + ".rst", "1", "~$~" + r + ".vct", "Y", "0"});
    engine().runModule("Convert", {"~$~" + r + ".vct", "~$~" + r + ".vxp", "V", "2", "1", "2"});
    std::vector<std::string> vxp = readAtLeast(w + "~$~" + r + ".vxp", 7);
    if (header.empty()) header.assign(vxp.begin() + 1, vxp.begin() + 6);
    // Blocks are taken as they stand in the export, whatever its line 7 promises.
    for (std::size_t i = 7; i < vxp.size(); ++i) {
      if (startsWith(vxp[i], "Feature Number")) {
        blocks.emplace_back();
      } else if (!blocks.empty() && !vxp[i].empty()) {
        blocks.back().push_back(vxp[i]);
      }
    }
  }
  // Thrown when no raster was processed, since `header` is only filled from an export.
  if (header.empty()) throw std::runtime_error("the raster group names no raster");
  std::vector<std::string> out;
  out.push_back("Vector Layer Name  : " + output);
  out.insert(out.end(), header.begin(), header.end());
  // The count is taken from the blocks actually gathered, across all rasters.
  out.push_back("Number of Features : " + std::to_string(blocks.size()));
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    out.emplace_back();
    // Features are renumbered 1 to n in group order. Each one is preceded by a blank line.
    out.push_back("Feature Number     : " + std::to_string(b + 1));
    out.insert(out.end(), blocks[b].begin(), blocks[b].end());
  }
  base::writeTextLines(w + "~$~" + output + ".vxp", out);
  // Both the text file and the converted vector go to the working folder.
  engine().runModule("Convert", {w + "~$~" + output + ".vxp", w + output + ".vct", "V", "2", "2", "2"});
}

bool holdsTexts(db::Database& d, const std::string& table, const std::string& column) {
  // A column whose declared type word is "string" settles the question without a query.
  for (const db::ColumnInfo& c : d.columns(table))
    if (c.name == column && c.typeWord == "string") return true;
  // Otherwise the first stored value of SQL type text is enough, and LIMIT 1 stops the scan there.
  db::Cursor texts = d.query("SELECT 1 FROM " + db::quoteId(table) + " WHERE typeof(" + db::quoteId(column) +
                             ") = 'text' LIMIT 1");
  return texts.next();
}

std::string typedNumberRefusal(const std::string& what, const std::string& text, const std::string& notANumber) {
  // A non-empty problem from base::typedProblem is named with the form field and the typed text;
  // otherwise the caller's message is used.
  if (const std::string p = base::typedProblem(text); !p.empty()) return what + " '" + text + "': " + p;
  return notANumber;
}

namespace {

// The fields and values files of SplitTblAvl: each field copied into its table of the new
// database, then its values file written from there.
void splitFields(const std::string& newDatabase, const std::vector<std::pair<std::string, std::string>>& named,
                 const std::string& sourceDatabase, const std::string& table, const std::string& linkField,
                 const std::string& missingValue) {
  // The missing value must read as a number before anything is opened.
  auto missing = base::parseTyped(missingValue);
  if (!missing)
    throw std::runtime_error(
        typedNumberRefusal("Datos faltantes", missingValue, "Datos faltantes '" + missingValue + "': no es un número."));
  // Each field becomes a table name of the new database, so it must pass requireFileName.
  for (const auto& [field, outName] : named) requireFileName(field, "Campo");
  // The station database is only read; an SQLite file is opened for writing only because the
  // new database attached to it would otherwise be read-only too.
  const bool sqlite = db::sniff(sourceDatabase) == db::FileKind::SQLite;
  db::Database src = db::open(sourceDatabase, sqlite ? db::Access::ReadWrite : db::Access::ReadOnly);
  // The table, the link field and each field are resolved to their stored names. Any one missing
  // stops the run with a message naming the database.
  const auto storedTable = src.findTable(table);
  if (!storedTable) throw std::runtime_error("La base de datos " + sourceDatabase + " no tiene la tabla " + table + ".");
  const auto link = src.findColumn(*storedTable, linkField);
  if (!link) throw std::runtime_error("La tabla " + table + " de " + sourceDatabase + " no tiene el campo " + linkField + ".");
  std::vector<std::string> columns;
  for (const auto& [field, outName] : named) {
    const auto column = src.findColumn(*storedTable, field);
    if (!column)
      throw std::runtime_error("La tabla " + table + " de " + sourceDatabase + " no tiene el campo " + field + ".");
    columns.push_back(*column);
  }
  // Nothing is written before every value reads: the commands check the station table first, and
  // a table read here from elsewhere gets the same refusal. Each field is read by the convention
  // the check settled for it.
  gisattr::FieldConventions conventions;
  // The check fills `conventions`, and the copies below read each text column by the convention
  // recorded there.
  if (const std::string p = stationValuesProblem(src, fs::path(sourceDatabase).filename().string(), *storedTable,
                                                 *link, columns, &conventions);
      !p.empty())
    throw std::runtime_error(p);

  std::error_code ec;
  // A database already at that path is removed so that CreateMdb starts empty.
  if (auto existing = base::resolveExisting(newDatabase)) fs::remove(*existing, ec);
  gisattr::CreateMdb(newDatabase);
  {
    // The attachment lives only in this block, so it has ended before CreateAvl reads the new
    // database.
    db::Attachment out = src.attach(newDatabase, "out");
    // Identifiers held as text are copied as numbers, as the engine reads them; a record without
    // one names no station.
    std::string id = db::quoteId(*link);
    std::vector<db::ColumnDef> computed;
    // A link held as text is copied as the converted number and declared INTEGER.
    if (holdsTexts(src, *storedTable, *link)) {
      id = conventions.num(*link);
      computed.push_back({*link, "INTEGER"});
    }
    for (std::size_t i = 0; i < named.size(); ++i) {
      const std::string& field = named[i].first;
      std::string value = db::quoteId(columns[i]);
      std::vector<db::ColumnDef> types = computed;
      // Numbers held as text (the subfields of a split field, a column typed as text) are copied
      // as numbers: quoted in the values file they would stop the interpolation half-way. An
      // empty text is no value, as an empty cell.
      if (holdsTexts(src, *storedTable, columns[i])) {
        value = conventions.num(columns[i]);
        types.push_back({columns[i], "Float"});
      }
      // The missing value is bound as ?1. A NULL value makes "<> ?1" NULL in SQL, so empty cells
      // are left out as well.
      db::selectInto(src, field,
                     "SELECT " + id + " AS " + db::quoteId(*link) + ", " + value + " AS " + db::quoteId(columns[i]) +
                         " FROM " + db::quoteId(*storedTable) + " WHERE " + value + " <> ?1 AND " + id +
                         " IS NOT NULL",
                     {*missing}, types, out.schema());
    }
  }
  // Writes each field's values file under the output name paired with it.
  for (const auto& [field, outName] : named) gisattr::CreateAvl(newDatabase, field, linkField, field, outName);
}

}  // namespace

void TfrmUtl::SplitTblAvl([[maybe_unused]] const std::string& workingFolder, const std::string& newDatabase,
                          const std::vector<std::string>& fields, const std::string& sourceDatabase,
                          const std::string& table, const std::string& linkField, const std::string& missingValue) {
  std::vector<std::pair<std::string, std::string>> named;
  // Fields that equal the link field, ignoring case, are skipped. The others get the output name
  // "~$~" + field.
  for (const std::string& field : fields)
    if (!db::equalsNoCase(field, linkField)) named.emplace_back(field, "~$~" + field);
  splitFields(newDatabase, named, sourceDatabase, table, linkField, missingValue);
}

void TfrmUtl::SplitFieldAvl(const std::string& newDatabase, const std::string& field, const std::string& outName,
                            const std::string& sourceDatabase, const std::string& table, const std::string& linkField,
                            const std::string& missingValue) {
  // The link field is not filtered here; the caller chooses the output name.
  splitFields(newDatabase, {{field, outName}}, sourceDatabase, table, linkField, missingValue);
}

std::string stationValuesProblem(db::Database& stations, const std::string& databaseFile, const std::string& table,
                                 const std::string& linkField, const std::vector<std::string>& fields,
                                 gisattr::FieldConventions* conventions) {
  // A missing table or link field returns "", which leaves it to the run to report.
  const auto stored = stations.findTable(table);
  if (!stored) return {};
  const auto link = stations.findColumn(*stored, linkField);
  if (!link) return {};
  // A bad identifier is named by the record's place: its value is the one in question.
  gisattr::TableRows rows{*stored, databaseFile, {}, "", {}};
  if (std::string p = gisattr::identifiersProblem(stations, rows, *link, true, conventions); !p.empty()) return p;
  std::vector<std::string> columns;
  for (const std::string& f : fields)
    if (!db::equalsNoCase(f, *link))
      if (const auto c = stations.findColumn(*stored, f)) columns.push_back(*c);
  // From here on, refusals name records by their identifier.
  rows.keys = {*link};
  return gisattr::numbersProblem(stations, rows, columns, conventions);
}

std::string stationValuesProblem(const std::string& vlxFile, const std::vector<std::string>& fields) {
  std::string file = vlxFile, folder, bare, ext = ".vlx";
  gisattr::PthFNmExt(file, folder, bare, ext);
  std::string vector, database, table, link;
  // Any error reading the link file yields "", leaving the run to report it.
  try {
    TfrmUtl().ReadVlxInfo(file, vector, database, table, link);
  } catch (const std::exception&) {
    return {};
  }
  // The station database is looked for next to the link file, as database + ".mdb".
  const auto stationFile = base::resolveExisting(folder + database + ".mdb");
  if (!stationFile) return {};
  db::Database d = db::open(*stationFile, db::Access::ReadOnly);
  return stationValuesProblem(d, stationFile->filename().string(), table, link, fields);
}

void TfrmUtl::ExtentGrid(const std::string& vlxFile, std::string& units, std::string& refSystem, int& columns,
                         int& rows, double& cellSize, double& minX, double& maxX, double& minY, double& maxY) {
  std::string file = vlxFile, folder, bare, ext = ".vlx";
  gisattr::PthFNmExt(file, folder, bare, ext);
  std::string vector, database, table, link;
  ReadVlxInfo(file, vector, database, table, link);
  // The grid comes from the vector's ".vdc" in the link file's folder, and each of its fields is
  // copied out to the caller.
  const gis::GridFrame g = gis::GridFrame::fromVectorDoc(folder + vector + ".vdc");
  units = g.refUnits;
  refSystem = g.refSystem;
  columns = g.cols;
  rows = g.rows;
  cellSize = g.cellSize;
  minX = g.minX;
  maxX = g.maxX;
  minY = g.minY;
  maxY = g.maxY;
}

}  // namespace hydrocycle
