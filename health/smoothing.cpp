/*
 * Smooths each entity's rate toward a mean of rates, either over all entities (global) or over a
 * neighbourhood of polygons built from a polygon raster (local). For local smoothing, Smt first
 * calls SmtNgh, which burns the divisor's polygons into a raster and derives weights in
 * neighbourWeights. It stores them as a "~$~Ngh…" table of (key, Ctr, w) rows. It records the
 * table's inputs in "~$~NghInputs" so that a later run with identical inputs reuses the table. Smt
 * then fills "~$~Smt" from the result table's Ttl and the divisor's Ttl with the columns J, S, K,
 * m, v, C and E, where E is the estimate. The remaining functions check the layers a local
 * smoothing needs, drop the neighbourhood tables and write the one-record selection values files.
 */
#include "health/smoothing.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "gisattr/agreement.hpp"
#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"
#include "platform/base/made_files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/grid_frame.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/vector.hpp"
#include "health/scratch.hpp"
#include "platform/ui/ui.hpp"

namespace health {

using base::formatGeneral;
using db::quoteId;

namespace {

using gis::engine;

// The polygons' identifiers in the order of the vector, each once however many parts it is
// stored in.
std::vector<long long> polygonIds(const std::string& vector) {
  const gis::Vector v = gis::readVector(vector + ".vct");
  std::vector<long long> ids;
  std::unordered_set<long long> seen;
  ids.reserve(v.features.size());
  for (const gis::Feature& f : v.features)
    if (seen.insert(std::llround(f.id)).second) ids.push_back(std::llround(f.id));
  return ids;
}

// The cell of `raster` that holds the point, or -1.
long long cellAt(const gis::Frame& f, double x, double y) {
  // The intervals are half-open, with rows counted down from maxY: a point exactly on maxX or on
  // minY falls outside, while one on minX or maxY falls in the first column or row.
  if (x < f.minX || x >= f.maxX || y <= f.minY || y > f.maxY) return -1;
  // The min keeps a point a rounding error short of the far edge in the last column. For example,
  // with minX 0 and cell width 1, x = 3.5 gives column 3.
  const int c = std::min(f.cols - 1, int((x - f.minX) / f.cellWidth()));
  const int r = std::min(f.rows - 1, int((f.maxY - y) / f.cellHeight()));
  return (long long)r * f.cols + c;
}

// One row of a neighbourhood table: the polygon reached, the centre polygon whose neighbourhood
// reached it, and its weight there.
struct Weight {
  long long polygon;  // L
  long long centre;   // Ctr
  double w;
};

// One pass over the polygon raster: for each polygon, the cells whose centres lie within b of one
// of its cells, and the weight each reached polygon gets.
std::vector<Weight> neighbourWeights(const gis::Raster& plg, const std::vector<long long>& ids,
                                     const std::unordered_map<long long, double>& totals, const std::vector<float>* population,
                                     double b, int& withoutCells) {
  const gis::Frame& f = plg.frame();
  // Cell sizes are scaled by unitDist, and the radius b is compared against these scaled sizes
  // when the disk is built.
  const double cw = f.cellWidth() * f.unitDist, ch = f.cellHeight() * f.unitDist;
  std::unordered_map<long long, int> index;
  for (std::size_t i = 0; i < ids.size(); ++i) index.emplace(ids[i], int(i));
  const std::size_t n = plg.cells.size();
  // Cells grouped by polygon (counting sort); cellPolygon = -1 for background and unknown ids.
  std::vector<int> cellPolygon(n, -1);
  std::vector<std::size_t> start(ids.size() + 1, 0);
  for (std::size_t c = 0; c < n; ++c) {
    const float v = plg.cells[c];
    if (v == 0) continue;
    auto it = index.find(std::llround(v));
    if (it == index.end()) continue;
    cellPolygon[c] = it->second;
    // The count of polygon i is stored at start[i + 1], so the running sum below turns start into
    // offsets. For example, counts 2, 0 and 3 give start 0, 2, 2, 5, and polygon i's cells are
    // cellsOf[start[i]] up to cellsOf[start[i + 1]].
    ++start[it->second + 1];
  }
  for (std::size_t i = 0; i < ids.size(); ++i) start[i + 1] += start[i];
  std::vector<std::size_t> cellsOf(start.back());
  {
    // fill is a write cursor per polygon, beginning at that polygon's offset.
    std::vector<std::size_t> fill(start.begin(), start.end() - 1);
    for (std::size_t c = 0; c < n; ++c)
      if (cellPolygon[c] >= 0) cellsOf[fill[cellPolygon[c]]++] = c;
  }
  // Offsets of the disk of radius b.
  struct Offset {
    int dc, dr;
  };
  std::vector<Offset> disk;
  // Each half-width is one cell more than b covers, so the square spans the whole disk, which
  // includes the offset (0, 0). For example, with b = 2.5 and unit cells, rc = 3, and (2, 1) is
  // kept (distance about 2.24) while (2, 2) is dropped (about 2.83).
  const int rc = int(std::floor(b / cw)) + 1, rr = int(std::floor(b / ch)) + 1;
  for (int dr = -rr; dr <= rr; ++dr)
    for (int dc = -rc; dc <= rc; ++dc)
      if (std::sqrt(double(dc) * cw * dc * cw + double(dr) * ch * dr * ch) <= b) disk.push_back({dc, dr});

  std::vector<Weight> out;
  // Disks around adjacent cells of one polygon overlap, and the stamp makes each cell count once
  // per centre. Its initial value -1 matches no polygon index.
  std::vector<int> stamp(n, -1);          // last polygon whose buffer reached the cell
  std::vector<double> sum(ids.size(), 0);  // weight per reached polygon
  std::vector<char> reached(ids.size(), 0);
  std::vector<int> touched;
  withoutCells = 0;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // A polygon too small to hold any cell centre is never a centre, and no cell can reach it. It
    // is counted and gets no rows.
    if (start[i] == start[i + 1]) {
      ++withoutCells;
      continue;
    }
    touched.clear();
    for (std::size_t k = start[i]; k < start[i + 1]; ++k) {
      const std::size_t c = cellsOf[k];
      const int col = int(c % f.cols), row = int(c / f.cols);
      for (const Offset& o : disk) {
        const int cc = col + o.dc, rr2 = row + o.dr;
        if (cc < 0 || rr2 < 0 || cc >= f.cols || rr2 >= f.rows) continue;
        const std::size_t q = std::size_t(rr2) * f.cols + cc;
        if (stamp[q] == int(i)) continue;
        stamp[q] = int(i);
        const int j = cellPolygon[q];
        // Background cells fall inside the disk but add weight to no polygon.
        if (j < 0) continue;
        if (!reached[j]) {
          reached[j] = 1;
          touched.push_back(j);
        }
        // With a population raster, the weight is the population of j's cells within b of i.
        // Without one, the weight is j's whole divisor total, however little of j is reached.
        if (population) sum[j] += (*population)[q];
      }
    }
    for (int j : touched) {
      double w;
      if (population) {
        w = sum[j];
      } else {
        auto t = totals.find(ids[j]);
        w = t == totals.end() ? 0 : t->second;
      }
      // Zero weights are left out, which drops a polygon with no divisor total or no population in
      // reach. The centre reaches its own cells through offset (0, 0).
      if (w != 0) out.push_back({ids[j], ids[i], w});
      // Only the polygons this centre touched are reset, so each centre's work stays proportional
      // to its reach.
      sum[j] = 0;
      reached[j] = 0;
    }
  }
  return out;
}

// The scratch table that records, for each neighbourhood table, the inputs it was made from and
// its count of polygons without cells. Its prefix is the neighbourhood tables': it is dropped with
// them and kept out of the totals rows' move.
const char* const kNeighbourhoodInputs = "~$~NghInputs";

// A 64-bit FNV-1a digest of a text.
std::uint64_t textDigest(const std::string& text) {
  // The digest lets the divisor's totals take a single number in the inputs record, however many
  // rows there are.
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// The digest of a file's bytes, "-" when it is missing.
std::string fileInput(const std::string& file) {
  // A missing file gives "-", so a record made while a file was missing no longer matches once the
  // file appears.
  const auto found = base::resolveExisting(file);
  return found ? std::to_string(base::fileDigest(*found)) : std::string("-");
}

// What a neighbourhood table is made from: its kind and size, the frame, the polygons (their vector
// and its documentation, by their bytes), the population per cell (likewise) and the divisor's
// totals.
std::string neighbourhoodInputs(const SmoothingRequest& r, const std::string& divisorHeader, const std::string& key,
                                const std::string& totals) {
  const gis::Frame& f = r.frame;
  // Any change in the kind, k, frame, polygon or population files, or divisor totals, changes this
  // text, so SmtNgh's lookup misses and the table is built again. The population part appears only
  // when a raster is given.
  std::string s = std::string(r.kind == NeighbourhoodKind::Order ? "Orden " : "Distancia ") + std::to_string(r.k);
  s += "|" + std::to_string(f.cols) + " " + std::to_string(f.rows) + " " + formatGeneral(f.minX) + " " +
       formatGeneral(f.maxX) + " " + formatGeneral(f.minY) + " " + formatGeneral(f.maxY) + " " + f.refSystem + " " +
       f.refUnits + " " + formatGeneral(f.unitDist);
  s += "|" + r.divisorVector + " " + fileInput(r.divisorVector + ".vct") + " " + fileInput(r.divisorVector + ".vdc");
  if (!r.populationRaster.empty())
    s += "|" + r.populationRaster + " " + fileInput(r.populationRaster + ".rst") + " " +
         fileInput(r.populationRaster + ".rdc");
  s += "|" + divisorHeader + " " + key + " " + std::to_string(textDigest(totals));
  return s;
}

// The grid on which to count the polygons' cells against the population per cell: the request's
// grid (the population's own, on which the polygons are burnt) grown by whole cells until it holds
// the vector's bounds; when that would be too large a grid (a raster of small cells far from the
// polygons), the vector's own extent grid.
gis::Frame polygonsGrid(gis::Frame f, const gis::VectorDoc& bounds) {
  const double cw = f.cellWidth(), ch = f.cellHeight();
  // A gap of zero or less means the bounds already lie inside on that side. For example, with minX
  // 100, cells 10 wide and bounds.minX 75, the gap of 25 rounds up to 3 cells, and the new minX is
  // 70, still aligned with the population's cells.
  auto cells = [](double gap, double size) { return gap > 0 ? std::ceil(gap / size) : 0.0; };
  const double west = cells(f.minX - bounds.minX, cw), east = cells(bounds.maxX - f.maxX, cw);
  const double south = cells(f.minY - bounds.minY, ch), north = cells(bounds.maxY - f.maxY, ch);
  const double cols = f.cols + west + east, rows = f.rows + south + north;
  if (cols * rows <= double(gis::kMaxRasterCells)) {
    f.minX -= west * cw, f.maxX += east * cw, f.minY -= south * ch, f.maxY += north * ch;
    f.cols = int(cols), f.rows = int(rows);
    return f;
  }
  // This fallback is taken only when the grown grid would exceed kMaxRasterCells.
  return gis::GridFrame::fromExtent(bounds.minX, bounds.maxX, bounds.minY, bounds.maxY, f.refSystem, f.refUnits)
      .frame();
}

}  // namespace

std::string smoothingLayersProblem(const SmoothingRequest& r) {
  // Global smoothing uses no neighbourhood, so it needs no layers checked.
  if (r.global) return {};
  const gisattr::Layer polygons{"el vector de las entidades", r.divisorVector + ".vct"};
  const gisattr::Layer population{"la población por celda", r.populationRaster + ".rst"};
  const std::string remedy = gisattr::projectIntoMetres(polygons) + " y use el vector proyectado en la colección.";
  gisattr::LayerCheck check;
  if (!r.populationRaster.empty())
    check.sameSystem(population, polygons, "la población no se puede situar en las celdas de los polígonos");
  check.groundUnits(polygons, "la vecindad de la suavización local se mide en celdas sobre el terreno", remedy)
      .inMetres(polygons, "la vecindad de la suavización local daría otros vecinos que con el vector en metros",
                remedy);
  if (!r.populationRaster.empty()) {
    std::optional<gis::VectorDoc> bounds;
    // An unreadable or malformed ".vdc" leaves bounds empty, which silently skips the coverage
    // check while the other checks still apply.
    if (const auto vdc = base::resolveExisting(r.divisorVector + ".vdc")) {
      try {
        bounds = gis::readVectorDoc(*vdc);
      } catch (const gis::FormatError&) {
      }
    }
    if (bounds && !gis::frameProblem(r.frame))
      check.covers(population, {polygons, polygonsGrid(r.frame, *bounds)},
                   "la vecindad de los polígonos que salen de ella se tomaría solo de sus celdas dentro, o quedaría "
                   "vacía");
  }
  return check.problem();
}

std::string neighbourhoodName(const SmoothingRequest& r) {
  // The name carries the kind and k, for example "~$~NghOrd2" for order 2, so tables made for
  // different neighbourhoods coexist in the scratch database.
  return std::string(r.kind == NeighbourhoodKind::Order ? "~$~NghOrd" : "~$~NghDst") + std::to_string(r.k);
}

void dropNeighbourhoodTables(const std::string& scratch) {
  // A scratch file that does not exist yet has no neighbourhood tables to drop.
  if (db::sniff(scratch) != db::FileKind::SQLite) return;
  db::Database s = openScratch(scratch);
  db::Transaction t = s.transaction();
  // The prefix also matches "~$~NghInputs", so the records go together with their tables.
  for (const std::string& name : s.tablesWithPrefix("~$~Ngh")) db::dropTable(s, name);
  t.commit();
}

void writeSelectionValues(const std::string& w, long long id) {
  const std::string i = std::to_string(id);
  // The values file assigns the value 1 to the single identifier id, and the documentation lines
  // below describe exactly that one record.
  std::string avl = i + " 1";
  const std::vector<std::string> lines{
      "file format : IDRISI Values A.1", "file title  : ", "file type   : ascii", "records     : 1",
      "fields      : 2", "field 0     : idr_id", "data type   : integer", "format      : 0",
      "min. value  : " + i, "max. value  : " + i, "display min : " + i, "display max : " + i,
      "value units : identifiers", "value error : unknown", "flag value  : none", "flag def'n  : na",
      "legend cats : 0", "field 1     : values", "data type   : integer", "format      : 0",
      "min. value  : 1", "max. value  : 1", "display min : 1", "display max : 1",
      "value units : unspecified", "value error : unknown", "flag value  : none", "flag def'n  : na",
      "legend cats : 0"};
  std::string adc;
  // Lines are joined with CRLF, with no line ending after the last one.
  for (std::size_t k = 0; k < lines.size(); ++k) adc += lines[k] + (k + 1 < lines.size() ? "\r\n" : "");
  for (const auto& [name, text] : {std::pair{std::string("~$~Slc.avl"), avl}, std::pair{std::string("~$~Slc.adc"), adc}}) {
    const std::filesystem::path target = w + name;
    // Each file is written beside its target and moved over it only after being closed, so a
    // failed open leaves the earlier file in place.
    const std::filesystem::path tmp = base::temporaryBeside(target);
    {
      std::FILE* fp = std::fopen(tmp.c_str(), "wb");
      if (!fp) throw std::runtime_error("No se puede escribir " + target.string() + ".");
      std::fwrite(text.data(), 1, text.size(), fp);
      std::fclose(fp);
    }
    base::replaceFile(tmp, target);
  }
}

int SmtNgh(const std::string& w, const std::string& scratch, const std::string& name,
           const std::string& divisorHeader, const std::string& key, const SmoothingRequest& r) {
  std::unordered_map<long long, double> totals;
  std::string totalsText;
  {
    db::Database s = db::open(scratch, db::Access::ReadOnly);
    // Rows whose key or Ttl is not a number are skipped below, both for the weights and for the
    // digest of the totals.
    db::Cursor c = s.query("SELECT " + quoteId(key) + ", \"Ttl\" FROM " + quoteId("~$~" + divisorHeader) +
                           " ORDER BY 1");
    while (c.next()) {
      const auto id = c.value(0).number();
      const auto t = c.value(1).number();
      if (id && t) {
        totals.emplace(std::llround(*id), *t);
        totalsText += formatGeneral(*id) + " " + formatGeneral(*t) + "\n";
      }
    }
  }
  // The table stands for the inputs it was made from: a table of this name made from others (or
  // left by a build of the program that kept no record of them) is made again.
  const std::string inputs = neighbourhoodInputs(r, divisorHeader, key, totalsText);
  {
    db::Database s = db::open(scratch, db::Access::ReadOnly);
    // The cached table is reused only when the table and a record with the same name and identical
    // inputs both exist. Its stored count of polygons without cells is then returned without
    // rebuilding anything.
    if (s.findTable(name) && s.findTable(kNeighbourhoodInputs)) {
      db::Cursor c = s.query("SELECT \"Without\" FROM " + quoteId(kNeighbourhoodInputs) +
                                 " WHERE \"Name\" = ?1 AND \"Inputs\" = ?2",
                             {name, inputs});
      if (c.next()) return int(c.value(0).integer());
    }
  }
  ui::progress("Vecindad " + name);
  const gis::Frame& f = r.frame;
  const gis::VectorDoc vdoc = gis::readVectorDoc(r.divisorVector + ".vdc");
  // Creates an empty raster on the request's frame, in the vector's reference system, into which
  // Polyras burns the polygons' identifiers.
  engine().runModule("Initial", {"~$~Plg.rst", "1", "1", "0", "2", std::to_string(f.cols), std::to_string(f.rows),
                                 engine().GetGeorefFolder() + vdoc.refSystem, vdoc.refUnits, formatGeneral(f.minX),
                                 formatGeneral(f.maxX), formatGeneral(f.minY), formatGeneral(f.maxY), "1", "undefined"});
  engine().runModule("Polyras", {r.divisorVector + ".vct", "~$~Plg.rst"});
  const gis::Raster plg = gis::readRaster(w + "~$~Plg.rst");
  const double res = plg.frame().cellWidth();
  // For Order the radius is one cell width plus one and does not depend on k. For Distance it is k
  // cell widths plus one. For example, with 100-unit cells, Order gives 101 and Distance with k =
  // 3 gives 301.
  const double b = r.kind == NeighbourhoodKind::Order ? res + 1 : r.k * res + 1;

  std::vector<float> population;
  const std::vector<float>* pop = nullptr;
  // Only distance neighbourhoods weigh by population. Order neighbourhoods weigh by the divisor
  // totals passed in.
  if (r.kind == NeighbourhoodKind::Distance) {
    std::string source = r.populationRaster;
    // Without a population raster, one is derived from the polygon raster's cell areas and the
    // divisor totals assigned to each polygon through "~$~Dvd.avl".
    if (source.empty()) {
      engine().runModule("Area", {"~$~Plg.rst", "1", "1", "~$~PlgCll.rst"});
      gisattr::CreateAvl(scratch, "~$~" + divisorHeader, key, "Ttl", "~$~Dvd");
      engine().runModule("Assign", {"~$~Plg.rst", "~$~PlgDvd.rst", "~$~Dvd.avl"});
      engine().runModule("Overlay", {"42", "~$~PlgDvd.rst", "~$~PlgCll.rst", "~$~DvdCll.rst"});
      source = w + "~$~DvdCll";
    }
    const gis::Raster p = gis::readRaster(source + ".rst");
    population.assign(plg.cells.size(), 0.0f);
    const gis::Frame& pf = plg.frame();
    // Each cell takes the population cell that holds its centre (0 outside the raster).
    for (int row = 0; row < pf.rows; ++row)
      for (int col = 0; col < pf.cols; ++col) {
        const long long q = cellAt(p.frame(), pf.centreX(col), pf.centreY(row));
        if (q >= 0) population[std::size_t(row) * pf.cols + col] = p.cells[std::size_t(q)];
      }
    pop = &population;
  }
  int withoutCells = 0;
  const std::vector<Weight> weights =
      neighbourWeights(plg, polygonIds(r.divisorVector), totals, pop, b, withoutCells);
  db::Database s = openScratch(scratch);
  db::Transaction t = s.transaction();
  db::dropTable(s, "~$~Slc");
  db::dropTable(s, name);
  db::createTable(s, name, {{key, "int"}, {"Ctr", "int"}, {"w", "float"}});
  const std::string insert =
      "INSERT INTO " + quoteId(name) + " (" + quoteId(key) + ", \"Ctr\", \"w\") VALUES (?1, ?2, ?3)";
  for (const Weight& x : weights) s.exec(insert, {x.polygon, x.centre, x.w});
  // The table and its inputs record are written in one transaction, so a failed build leaves no
  // record pointing to an incomplete table.
  if (!s.findTable(kNeighbourhoodInputs))
    db::createTable(s, kNeighbourhoodInputs, {{"Name", "Text(255)"}, {"Inputs", "Memo"}, {"Without", "int"}});
  s.exec("DELETE FROM " + quoteId(kNeighbourhoodInputs) + " WHERE \"Name\" = ?1", {name});
  s.exec("INSERT INTO " + quoteId(kNeighbourhoodInputs) + " (\"Name\", \"Inputs\", \"Without\") VALUES (?1, ?2, ?3)",
         {name, inputs, withoutCells});
  t.commit();
  return withoutCells;
}

int Smt(const std::string& w, const std::string& scratch, const std::string& resultTable,
        const std::string& divisorHeader, const std::string& key, const SmoothingRequest& r) {
  const std::string D = quoteId("~$~" + divisorHeader), L = quoteId(key);
  int withoutCells = 0;
  // Global smoothing is always empirical Bayes; local smoothing is empirical Bayes only when that
  // method is chosen.
  const bool eb = r.global || r.method == SmoothingMethod::EmpiricalBayes;
  std::string ngh;
  if (!r.global) {
    ngh = neighbourhoodName(r);
    withoutCells = SmtNgh(w, scratch, ngh, divisorHeader, key, r);
  }
  ui::progress("Suavización");
  db::Database s = openScratch(scratch);
  db::Transaction t = s.transaction();
  db::dropTable(s, "~$~Smt");
  // r is the result's total rate per entity, and n is the divisor total, joined on the key. An
  // entity with no divisor row keeps n empty.
  db::selectInto(s, "~$~Smt", "SELECT " + L + ", \"Ttl\" AS \"r\" FROM " + quoteId(resultTable) + " ORDER BY rowid");
  indexKey(s, "~$~Smt", key);
  db::addColumn(s, "~$~Smt", {"n", "int"});
  s.exec("UPDATE \"~$~Smt\" SET \"n\" = CLng(" + D + ".\"Ttl\") FROM " + D + " WHERE \"~$~Smt\"." + L + " = " + D +
         "." + L);
  for (const char* c : {"J", "S"}) db::addColumn(s, "~$~Smt", {c, "int"});
  for (const char* c : {"K", "m", "v", "C", "E"}) db::addColumn(s, "~$~Smt", {c, "double"});
  if (r.global) {
    // J counts the entities, S sums their divisors and K sums r·n, so m = K / S is the
    // divisor-weighted mean rate. When K is empty or S is 0, m stays empty.
    db::Cursor a = s.query("SELECT Count(" + L + "), Sum(\"n\"), Sum(\"r\" * \"n\") FROM \"~$~Smt\"");
    a.next();
    const long long J = a.value(0).isNull() ? 0 : a.value(0).integer();
    const long long S = a.value(1).isNull() ? 0 : std::llround(*a.value(1).number());
    const std::optional<double> K = a.value(2).number();
    db::Params p{J, S, nullptr, nullptr};
    if (K) p[2] = *K;
    if (K && S != 0) p[3] = *K / double(S);
    // v = Σ n(r − m)² / S − m·J / S, floored at 0. For example, with (n = 100, r = 0.1) and (n =
    // 300, r = 0.3): S = 400, K = 100, m = 0.25, and v = 3/400 − 0.5/400 = 0.00625.
    const db::Value v = s.scalar("SELECT Div(Sum(\"n\" * Pow(\"r\" - ?4, 2)), ?2) - Div(?4 * ?1, ?2) FROM \"~$~Smt\"", p);
    const double variance = v.number() ? std::max(0.0, *v.number()) : 0.0;
    p.emplace_back(variance);
    s.exec("UPDATE \"~$~Smt\" SET \"J\" = ?1, \"S\" = ?2, \"K\" = ?3, \"m\" = ?4, \"v\" = ?5", p);
  } else {
    const std::string G = quoteId(ngh);
    // J: the polygons with a positive weight; S and K over the entities of the result.
    s.exec("UPDATE \"~$~Smt\" SET \"J\" = a.\"J\" FROM (SELECT \"Ctr\", Count(*) AS \"J\" FROM " + G +
           " WHERE \"w\" > 0 GROUP BY \"Ctr\") AS a WHERE \"~$~Smt\"." + L + " = a.\"Ctr\"");
    s.exec("UPDATE \"~$~Smt\" SET \"J\" = 0 WHERE \"J\" IS NULL");
    // Per centre, S is the sum of its neighbours' weights and K is their weighted sum of rates, so
    // m is the weighted local mean, which includes the centre itself when its own weight is
    // nonzero.
    s.exec("UPDATE \"~$~Smt\" SET \"S\" = CLng(a.\"S\"), \"K\" = a.\"K\", \"m\" = Div(a.\"K\", a.\"S\") FROM (SELECT g.\"Ctr\" AS "
           "\"Ctr\", Sum(g.\"w\") AS \"S\", Sum(x.\"r\" * g.\"w\") AS \"K\" FROM \"~$~Smt\" AS x JOIN " + G +
           " AS g ON x." + L + " = g." + L + " GROUP BY g.\"Ctr\") AS a WHERE \"~$~Smt\"." + L + " = a.\"Ctr\"");
    if (eb) {
      // The local variance follows the global formula over the neighbourhood, using the centre's
      // own m, J and S, with negative values set to 0.
      s.exec("UPDATE \"~$~Smt\" SET \"v\" = IIf(a.\"v\" > 0, a.\"v\", 0) FROM (SELECT g.\"Ctr\" AS \"Ctr\", "
             "Div(Sum(g.\"w\" * Pow(x.\"r\" - c.\"m\", 2)), c.\"S\") - Div(c.\"m\" * c.\"J\", c.\"S\") AS \"v\" FROM "
             "\"~$~Smt\" AS x JOIN " + G + " AS g ON x." + L + " = g." + L + " JOIN \"~$~Smt\" AS c ON c." + L +
             " = g.\"Ctr\" GROUP BY g.\"Ctr\") AS a WHERE \"~$~Smt\"." + L + " = a.\"Ctr\"");
    } else {
      // Without empirical Bayes, the local estimate is simply the weighted local mean.
      s.exec("UPDATE \"~$~Smt\" SET \"E\" = \"m\"");
    }
  }
  if (eb) {
    // The weight of the entity's own rate; 0 (the estimate is the mean) where it is undefined.
    s.exec("UPDATE \"~$~Smt\" SET \"C\" = IIf(\"n\" = 0 OR (\"v\" = 0 AND \"m\" = 0), 0, Div(\"v\", \"v\" + Div(\"m\", \"n\")))");
    // With C = 0 the estimate is the mean, also where the entity's own rate is empty (divisor 0).
    s.exec("UPDATE \"~$~Smt\" SET \"E\" = IIf(\"C\" = 0, \"m\", (\"C\" * \"r\") + ((1 - \"C\") * \"m\"))");
  }
  t.commit();
  return withoutCells;
}

}  // namespace health
