#include "cequeau/physiography.hpp"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <stdexcept>

#include "cequeau/model_files.hpp"
#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/modules/hydrology/hydrology.hpp"
#include "platform/gis/vxp.hpp"
#include "platform/base/numtext.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"

namespace cequeau {
namespace {

// Whole cells x 100 / (f x f), rounded halves to even.
long long percentOf(double cells, long long factor) {
  return (long long)std::nearbyint(std::trunc(cells) * 100.0 / (double(factor) * double(factor)));
}

int toInt(const std::string& s) {
  const auto v = base::parseWhole(s);
  return v ? int(*v) : 0;
}

PhyRow* findRow(std::vector<PhyRow>& rows, long long square) {
  for (PhyRow& r : rows)
    if (r.square == square) return &r;
  return nullptr;
}

constexpr int kNeighbours[5][9] = {
    {0, 1010, 1000, 990, -10, -1010, -1000, -990, 10},
    {0, 12, 1, 2, 3, -998, -999, -988, 13},
    {0, 1012, 999, 1002, 1, 2, -1, 12, 11},
    {0, 998, 1001, 988, -11, -12, 1, -2, -1},
    {0, -2, -1, -12, -13, -1012, -1001, -1002, -3},
};

constexpr double kCentre[5][2] = {{0.5, 0.5}, {0.25, 0.75}, {0.75, 0.75}, {0.75, 0.25}, {0.25, 0.25}};

}  // namespace

std::string partialLetter(int k) { return k >= 1 && k <= 26 ? std::string(1, char('A' + k - 1)) : std::string(); }

std::vector<PhyRow> partialsFromCells(const std::vector<gis::ZoneValue>& cells, const PhyGrid& g) {
  std::vector<PhyRow> rows;
  int k = 0;
  for (const gis::ZoneValue& z : cells) {
    const long long c = g.whole ? z.zone * 10 + 1 : z.zone;
    const int q = int(c % 10);
    if (rows.empty() || c / 10 != rows.back().square) {
      rows.emplace_back();
      rows.back().square = int(c / 10);
      k = 1;
    } else {
      ++k;
    }
    if (k > 4 || q < 1 || q > 4) throw std::runtime_error("código de cuadro no válido: " + std::to_string(z.zone));
    PhyRow& row = rows.back();
    const long long pct = percentOf(z.value, g.factor);
    row.share[k - 1] = pct == 0 ? "1" : std::to_string(pct);
    row.nop = std::to_string(k);
    row.quarterLetter[q - 1] = partialLetter(k);
  }
  return rows;
}

int neighbourOffset(int quarter, int directionIndex) {
  if (quarter < 0 || quarter > 4 || directionIndex < 0 || directionIndex > 8) return 0;
  return kNeighbours[quarter][directionIndex];
}

gis::Point2 partialCentre(long long code, const PhyGrid& g) {
  const int q = int(((code % 10) + 10) % 10);
  const double cx = q <= 4 ? kCentre[q][0] : 0.5, cy = q <= 4 ? kCentre[q][1] : 0.5;
  return {g.west + (double(code / 1000) - g.firstColumn + cx) * g.side,
          g.south + (double((code / 10) % 100) - g.firstRow + cy) * g.side};
}

std::vector<gis::Feature> traceDrainage(std::vector<PhyRow>& rows, const std::vector<gis::ZoneValue>& directions,
                                        const PhyGrid& g) {
  std::vector<gis::Feature> arrows;
  std::size_t current = 0;
  bool first = true;
  int k = 0;
  for (const gis::ZoneValue& z : directions) {
    const long long d = (long long)std::trunc(z.value);
    const long long c = g.whole ? z.zone * 10 : z.zone;
    if (first || c / 10 != rows[current].square) {
      if (!first) ++current;
      first = false;
      k = 1;
    } else {
      ++k;
    }
    if (current >= rows.size() || rows[current].square != c / 10 || k > 4)
      throw std::runtime_error("las direcciones de flujo no corresponden a los cuadros de la cuenca");
    PhyRow& row = rows[current];
    const int q = int(c % 10);
    const gis::Point2 from = partialCentre(c, g);
    gis::Point2 to;
    gis::Feature f;
    if (d == -1) {
      f.id = 2;
      to = {from.x + g.side / 5, from.y + g.side / 4};
    } else {
      long long t = c + neighbourOffset(q, int(d / 45));
      row.k[k - 1] = std::to_string(t / 10);
      f.id = 1;
      to = partialCentre(t, g);
      if (g.whole) t += 1;
      if (const PhyRow* target = findRow(rows, t / 10)) {
        const int tq = int(t % 10);
        row.p[k - 1] = tq >= 1 && tq <= 4 ? target->quarterLetter[tq - 1] : std::string();
      }
    }
    f.parts = {{from, to}};
    arrows.push_back(std::move(f));
  }
  return arrows;
}

std::size_t resolveFlatSquares(const gis::Frame& frame, std::span<const float> filled, std::span<const float> cut,
                               std::span<float> azimuths) {
  namespace hydro = gis::hydro;
  const std::size_t n = frame.cellCount();
  if (filled.size() != n || cut.size() != n || azimuths.size() != n)
    throw std::runtime_error("las direcciones de flujo y la superficie de los cuadros no tienen la misma malla");
  // Direction codes for the flat routing: Flow's directions; cut and outside squares, and the whole
  // squares that end at them, stand as exits (a placeholder code, never written back).
  std::vector<std::int8_t> dir(n, hydro::kNoDirection);
  std::vector<char> keep(n, 0);
  auto besideCut = [&](std::size_t i) {
    const int r = int(i / std::size_t(frame.cols)), c = int(i % std::size_t(frame.cols));
    for (int k = 0; k < 8; ++k) {
      const int rr = r + hydro::kRowStep[k], cc = c + hydro::kColStep[k];
      if (rr < 0 || rr >= frame.rows || cc < 0 || cc >= frame.cols) return true;
      if (cut[std::size_t(rr) * std::size_t(frame.cols) + std::size_t(cc)] != 0) return true;
    }
    return false;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const long long a = std::llround(azimuths[i]);
    if (cut[i] != 0) {
      dir[i] = 0;
      keep[i] = 1;
    } else if (a >= 45 && a <= 360 && a % 45 == 0) {
      dir[i] = std::int8_t((a / 45) % 8);
      keep[i] = 1;
    } else if (besideCut(i)) {
      dir[i] = 0;
      keep[i] = 1;
    }
  }
  hydro::routeFlats(frame, filled, dir);
  std::size_t routed = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (!keep[i] && dir[i] != hydro::kNoDirection) {
      azimuths[i] = float(hydro::azimuthOf(dir[i]));
      ++routed;
    }
  return routed;
}

void completeShares(std::vector<PhyRow>& rows) {
  static const int kOffsets[8] = {101, 100, 99, -1, -101, -100, -99, 1};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    PhyRow& row = rows[i];
    const std::string own = std::to_string(row.square);
    int nop = toInt(row.nop);
    int sum = 0, nd = 0;
    for (int j = 1; j <= nop; ++j) {
      sum += toInt(row.share[j - 1]);
      if (row.k[j - 1] == " 0 0") nd = j;
    }
    if (sum == 100) continue;
    int k = 0;
    if (nop < 4) {
      k = ++nop;
      row.nop = std::to_string(nop);
      for (std::string& letter : row.quarterLetter)
        if (letter.empty()) {
          letter = partialLetter(k) + "x";
          break;
        }
    } else {
      k = nd == 1 ? 2 : 1;
      for (int j = k + 1; j <= 3; ++j)
        if (toInt(row.share[j - 1]) < toInt(row.share[k - 1]) && row.k[j - 1] == own && j != nd) k = j;
      int target = nd;
      if (nd == 0) {
        if (row.k[k - 1] == own && row.p[k - 1] == partialLetter(k)) row.p[k - 1] = partialLetter(k % 4 + 1);
        const std::string& letter = row.p[k - 1];
        if (letter.size() == 1 && letter[0] >= 'A' && letter[0] <= 'D') target = letter[0] - 'A' + 1;
        if (target == 0 || target == k) {
          // No letter of the square to merge into: the largest other partial takes the share.
          target = 0;
          for (int j = 1; j <= 4; ++j)
            if (j != k && (target == 0 || toInt(row.share[j - 1]) > toInt(row.share[target - 1]))) target = j;
        }
      }
      row.share[target - 1] = std::to_string(toInt(row.share[target - 1]) + toInt(row.share[k - 1]));
      for (std::string& letter : row.quarterLetter)
        if (letter == partialLetter(k)) {
          letter += "x";
          break;
        }
    }
    row.k[k - 1] = "0";
    int letterIndex = 1;
    for (int offset : kOffsets) {
      if (row.k[k - 1] != "0") break;
      const int s = row.square + offset;
      const PhyRow* other = findRow(rows, s);
      if (!other) {
        row.k[k - 1] = std::to_string(s);
        letterIndex = 1;
      } else if (other->nop != "4") {
        row.k[k - 1] = std::to_string(s);
        letterIndex = toInt(other->nop) + 1;
      } else {
        int q = 1;
        while (q <= 4 && (row.quarterLetter[q - 1].empty() || row.quarterLetter[q - 1].back() != 'x')) ++q;
        if (q <= 4) {
          row.k[k - 1] = std::to_string(s);
          letterIndex = q;
        }
      }
    }
    row.p[k - 1] = partialLetter(letterIndex);
    row.share[k - 1] = std::to_string(100 - sum);
    if (nd != 0) {
      row.p[nd - 1] = partialLetter(k);
      row.k[nd - 1] = own;
    }
  }
}

void fillCoverAndAltitude(std::vector<PhyRow>& rows, const std::vector<gis::ZoneValue>& lakes,
                          const std::vector<gis::ZoneValue>& forests, const std::vector<gis::ZoneValue>& marshes,
                          const std::vector<gis::ZoneValue>& altitude, long long factor) {
  auto byZone = [](const std::vector<gis::ZoneValue>& l) {
    std::map<long long, double> m;
    for (const auto& z : l) m.emplace(z.zone, z.value);
    return m;
  };
  const auto l = byZone(lakes), f = byZone(forests), m = byZone(marshes), a = byZone(altitude);
  auto pct = [&](const std::map<long long, double>& from, int square) {
    const auto it = from.find(square);
    return std::to_string(it == from.end() ? 0 : percentOf(it->second, factor));
  };
  for (PhyRow& row : rows) {
    row.lakes = pct(l, row.square);
    row.forests = pct(f, row.square);
    row.marshes = pct(m, row.square);
    const auto it = a.find(row.square);
    row.altitude = std::to_string(it == a.end() ? 0LL : (long long)std::nearbyint(it->second));
  }
}

std::vector<std::string> phyLines(const std::vector<PhyRow>& rows, double side) {
  std::vector<std::string> lines;
  const double km = side / 1000;
  lines.push_back("SURFCE    " + rightJustified(modelNumber(km * km, 4), 5) + "    1");
  for (const PhyRow& r : rows) {
    if (r.share[0] == "1" && r.share[1] == "99") continue;
    std::string s = "PHYDRACE  " + rightJustified(std::to_string(r.square), 4) + "   " + rightJustified(r.nop, 1);
    for (int j = 0; j < 4; ++j)
      s += rightJustified(r.k[j], 4) + rightJustified(r.p[j], 1) + rightJustified(r.share[j], 3);
    s += rightJustified(r.lakes, 3) + rightJustified(r.forests, 3) + rightJustified(r.marshes, 3) +
         rightJustified(r.altitude, 4);
    lines.push_back(s);
  }
  lines.push_back("EXECUTION");
  return lines;
}

void writeCdrEnt(const std::filesystem::path& mdb, const std::vector<PhyRow>& rows) {
  std::filesystem::remove(mdb);
  db::Database base = db::create(mdb);
  std::vector<db::ColumnDef> columns = {{"CdrEnt", "smallint"}, {"NoP", "byte"}};
  for (int i = 1; i <= 4; ++i) {
    const std::string n = std::to_string(i);
    columns.push_back({"K" + n, "char(5)"});
    columns.push_back({"P" + n, "char(5)"});
    columns.push_back({"%" + n, "byte"});
  }
  for (const char* c : {"%L", "%F", "%M"}) columns.push_back({c, "byte"});
  columns.push_back({"Alt", "smallint"});
  for (int i = 1; i <= 4; ++i) columns.push_back({"P" + std::to_string(i) + "I", "char(5)"});
  db::createTable(base, "CdrEnt", columns);
  std::string sql = "INSERT INTO \"CdrEnt\" (";
  for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + db::quoteId(columns[i].name);
  sql += ") VALUES (";
  for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? ", ?" : "?") + std::to_string(i + 1);
  sql += ")";
  auto tr = base.transaction();
  for (const PhyRow& r : rows) {
    db::Params p = {r.square, toInt(r.nop)};
    for (int j = 0; j < 4; ++j) {
      p.emplace_back(r.k[j]);
      p.emplace_back(r.p[j]);
      p.emplace_back(toInt(r.share[j]));
    }
    p.emplace_back(toInt(r.lakes));
    p.emplace_back(toInt(r.forests));
    p.emplace_back(toInt(r.marshes));
    p.emplace_back(toInt(r.altitude));
    for (int j = 0; j < 4; ++j) p.emplace_back(r.quarterLetter[j]);
    base.exec(sql, p);
  }
  tr.commit();
}

}  // namespace cequeau

namespace cequeau {
namespace {

using gis::engine;
std::string text(double v) { return base::formatGeneral(v); }

}  // namespace

PhyResult CquCreatePhy(const PhyRequest& r, PendingFiles& pending) {
  const std::string& W = r.workingFolder;
  const PhyGrid& g = r.geometry;
  PhyResult out;

  // 1. Land cover and altitude of each whole square inside the basin.
  const char* classes[3] = {"~$~Ocp1.rst*2*1*1*1*0*2*9999*-9999*1", "~$~Ocp2.rst*2*0*1*1*1*2*2*0*3*9999*-9999*1",
                            "~$~Ocp3.rst*2*0*1*1*0*2*2*1*3*3*0*4*9999*-9999*1"};
  for (const char* c : classes) engine().RunModule("Reclass", "I*" + W + "~$~Ocp.rst*" + W + c);
  for (int i = 1; i <= 3; ++i) {
    const std::string n = std::to_string(i);
    engine().runModule("Extract", {W + "~$~CdrCnc.rst", W + "~$~Ocp" + n + ".rst", "1", "3", W + "~$~PhyOcp" + n + ".avl"});
  }
  engine().runModule("Extract", {W + "~$~CdrCnc.rst", W + "~$~Alt.rst", "1", "4", W + "~$~PhyAlt.avl"});

  // 2. Quarters of divided squares.
  std::string G = r.grid, Q = W + "~$~CdrCnc";
  long long e = g.factor;
  if (!g.whole) {
    out.dividedGrid = W + "CquCdrDvd" + r.subFolder;
    const std::string refSystem = engine().ReadVectorDocField(r.basin + ".vdc", 6);
    const std::string refUnits = engine().ReadVectorDocField(r.basin + ".vdc", 7);
    const std::string unitDist = engine().ReadVectorDocField(r.basin + ".vdc", 8);
    engine().runModule("Scalar", {r.grid + ".rst", W + "~$~XY0.rst", "3", "10"});
    engine().runModule("Expand", {W + "~$~XY0.rst", W + "~$~XY0Ex2.rst", "2"});
    {
      std::ofstream asc(W + "~$~Dvd.asc", std::ios::binary);
      for (int row = 0; row < r.rows; ++row) {
        for (int c = 0; c < r.columns; ++c) asc << "1\r\n2\r\n";
        for (int c = 0; c < r.columns; ++c) asc << "4\r\n3\r\n";
      }
      if (!asc) throw std::runtime_error("No se pudo escribir " + W + "~$~Dvd.asc");
    }
    engine().runModule("SstIdris", {W + "~$~Dvd.asc", W + "~$~Dvd.rst", "1", std::to_string(2 * r.rows),
                                    std::to_string(2 * r.columns), refSystem, refUnits, unitDist, text(g.west),
                                    text(r.east), text(g.south), text(r.north)});
    engine().runModule("Overlay", {"1", W + "~$~XY0Ex2.rst", W + "~$~Dvd.rst", out.dividedGrid + ".rst"});
    engine().runModule("Rastervector", {"2", "3", W + "~$~Dvd.rst", "1", out.dividedGrid + ".vct", "Y", "0"});
    engine().runModule("Expand", {out.dividedGrid + ".rst", W + "~$~CdrDvd.rst", std::to_string(g.factor / 2)});
    engine().runModule("Overlay", {"3", W + "~$~CdrDvd.rst", W + "~$~Cnc.rst", W + "~$~CdrDvdCnc.rst"});
    engine().runModule("Extract", {W + "~$~CdrDvdCnc.rst", W + "~$~Cnc.rst", "1", "3", W + "~$~PhyCll.avl"});
    G = out.dividedGrid;
    Q = W + "~$~CdrDvdCnc";
    e = g.factor / 2;
  }

  // 4. Drainage between squares (or quarters): lowest working elevation of each, cut squares
  // lowered so that the basin drains out through them, depressions filled, steepest descent.
  engine().runModule("Extract", {Q + ".rst", W + "~$~AltMdf.rst", "1", "1", W + "~$~Zmn.avl"});
  engine().runModule("Extract", {Q + ".rst", W + "~$~Cnc.rst", "1", "1", W + "~$~CdrCnc.avl"});
  engine().runModule("Assign", {G + ".rst", W + "~$~Zmn.rst", W + "~$~Zmn.avl"});
  engine().runModule("Assign", {G + ".rst", W + "~$~CdrCmpCnc.rst", W + "~$~CdrCnc.avl"});
  engine().RunModule("Reclass", "I*" + W + "~$~CdrCmpCnc.rst*" + W + "~$~OutCnc.rst*2*1*0*0*0*1*2*-9999*1");
  engine().runModule("Scalar", {W + "~$~OutCnc.rst", W + "~$~OutNeg.rst", "3", "-10000"});
  engine().runModule("Overlay", {"7", W + "~$~OutNeg.rst", W + "~$~Zmn.rst", W + "~$~ZmnOutNeg.rst"});
  engine().runModule("PitRemoval", {W + "~$~ZmnOutNeg.rst", W + "~$~ZmnSinPit.rst"});
  engine().runModule("Scalar", {W + "~$~OutCnc.rst", W + "~$~Out9999.rst", "3", "9999"});
  engine().runModule("Overlay", {"7", W + "~$~Out9999.rst", W + "~$~ZmnSinPit.rst", W + "~$~Zmn9999.rst"});
  engine().runModule("Flow", {W + "~$~Zmn9999.rst", W + "~$~Flj9999.rst", "N", "N"});
  {
    // Flow finds no direction where no neighbour is strictly lower: on the flats of the filled
    // surface (equal minima along a river of an integer model) those squares are routed across
    // the flat to its exit, so that the drainage reaches the outlet.
    gis::Raster flow = gis::readRaster(W + "~$~Flj9999.rst");
    const gis::Raster filled = gis::readRaster(W + "~$~ZmnSinPit.rst");
    const gis::Raster cut = gis::readRaster(W + "~$~OutCnc.rst");
    if (resolveFlatSquares(flow.frame(), filled.cells, cut.cells, flow.cells) > 0)
      gis::rewriteRaster(W + "~$~Flj9999.rst", gis::DataType::Integer, flow.cells);
  }
  engine().runModule("Expand", {W + "~$~Flj9999.rst", W + "~$~Flj.rst", std::to_string(e)});
  engine().runModule("Extract", {Q + ".rst", W + "~$~Flj.rst", "1", "1", W + "~$~PhyFlj.avl"});

  // 5 to 8. The square table.
  std::vector<PhyRow> rows = partialsFromCells(gis::readZoneListing(W + "~$~PhyCll.avl"), g);
  gis::VxpLayer arrows;
  arrows.name = "vxpFlj";
  arrows.type = gis::ObjectType::Line;
  arrows.refSystem = engine().ReadVectorDocField(r.grid + ".vdc", 6);
  arrows.refUnits = engine().ReadVectorDocField(r.grid + ".vdc", 7);
  arrows.unitDist = base::parseNumber(engine().ReadVectorDocField(r.grid + ".vdc", 8)).value_or(1);
  arrows.features = traceDrainage(rows, gis::readZoneListing(W + "~$~PhyFlj.avl"), g);
  gis::writeVxp(W + "~$~Flj.vxp", arrows);
  out.flowVector = W + "CquFlj" + r.subFolder;
  engine().runModule("Convert", {"2", W + "~$~Flj.vxp", out.flowVector + ".vct", "2", "2", "2"});
  completeShares(rows);
  fillCoverAndAltitude(rows, gis::readZoneListing(W + "~$~PhyOcp1.avl"), gis::readZoneListing(W + "~$~PhyOcp2.avl"),
                       gis::readZoneListing(W + "~$~PhyOcp3.avl"), gis::readZoneListing(W + "~$~PhyAlt.avl"),
                       g.factor);

  // 9 and 10. The physiography file and the table, under temporary names.
  out.phyFile = r.folder + r.basinId + r.subFolder + ".Phy";
  pending.write(out.phyFile, phyLines(rows, g.side));
  out.cdrEnt = W + "CdrEnt.mdb";
  const fs::path temporary = base::temporaryBeside(out.cdrEnt);
  pending.adopt(temporary, out.cdrEnt);
  writeCdrEnt(temporary, rows);
  out.squares = rows.size();
  return out;
}

void linkCdrEnt(const PhyRequest& r) {
  gisattr::CreateVlx(r.workingFolder + "CdrEnt.vlx", r.grid + ".vct", r.workingFolder + "CdrEnt.mdb", "CdrEnt",
                     "CdrEnt");
}

}  // namespace cequeau
