#include "hydrocycle/wsh_command.hpp"

#include <QColor>
#include <QFont>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "gisattr/agreement.hpp"
#include "gisattr/gisattr.hpp"
#include "hydrocycle/HdrCcl_Utl.hpp"
#include "hydrocycle/names.hpp"
#include "hydrocycle/zones.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/held_rasters.hpp"
#include "platform/gis/rgf.hpp"
#include "platform/gis/zone_listing.hpp"
#include "platform/ui/chart.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/ui.hpp"

namespace hydrocycle {
namespace {

namespace fs = std::filesystem;

using gis::engine;

std::string num(double v) { return base::formatGeneral(v); }

std::string trimmed(const std::string& s) {
  const std::size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

double docNumber(const std::string& file, int code) {
  const std::string text = engine().ReadRasterDocField(file, code);
  auto v = base::parseNumber(text);
  if (!v) throw std::runtime_error(file + ": '" + text + "' no es un número.");
  return *v;
}

// The value of the first zone other than 0 of a listing.
gis::ZoneValue firstZone(const std::string& file) {
  std::vector<gis::ZoneValue> zones = gis::readZoneListing(file);
  if (zones.empty()) throw std::runtime_error(file + ": no hay ninguna zona distinta de 0.");
  return zones.front();
}

std::map<long long, double> zoneMap(const std::string& file) {
  std::map<long long, double> out;
  for (const gis::ZoneValue& z : gis::readZoneListing(file)) out.emplace(z.zone, z.value);
  return out;
}

std::string bareOf(const std::string& file, std::string ext = {}) {
  std::string f = file, folder, bare;
  gisattr::PthFNmExt(f, folder, bare, ext);
  return bare;
}

// The charts of the parameters run: 473 x 177, white plot, the form's back colour, no legend.
void drawChart(const std::string& bitmap, const QString& title, const QString& xTitle, const QString& yTitle,
               double xMin, double xMax, double yMin, double yMax, const std::vector<ui::ChartPoint>& points,
               const QColor& colour) {
  ui::onGuiThread([&] {
    ui::Chart chart(QSize(473, 177));
    QFont titleFont("Arial");
    titleFont.setPixelSize(12);
    titleFont.setBold(true);
    chart.setTitleFont(titleFont);
    QFont axisFont("Arial");
    axisFont.setPixelSize(9);
    chart.setAxisFont(axisFont);
    chart.setTitle(title);
    chart.setAxisTitles(xTitle, yTitle);
    chart.setHorizontalRange(xMin, xMax);
    chart.setVerticalRange(yMin, yMax);
    chart.setLegendVisible(false);
    chart.setBackground(QColor(0xFB, 0xFA, 0xCE), Qt::white);
    ui::ChartSeriesStyle style;
    style.colour = colour;
    style.width = 2;
    chart.addLine(QString(), points, style);
    chart.saveBitmap(bitmap);
  });
}

// Rows of values bound into "INSERT ... VALUES (?1, Round(?2, 2), ...)"; a missing value is Null.
db::Value orNull(const std::optional<double>& v) { return v ? db::Value(*v) : db::Value(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Delimitation

int vectorObjectType(const std::string& vector) {
  std::string file = vector, folder, bare, ext = ".vct";
  gisattr::PthFNmExt(file, folder, bare, ext);
  const std::string text = engine().ReadVectorDocField(folder + bare + ".vdc", 37);
  auto v = base::parseNumber(text);
  return v ? int(*v) : 0;
}

std::string wshDlmProblem(const WshDlmRequest& r) {
  if (std::string p = fileNameProblem(r.result); !p.empty()) return "Cuenca(s) '" + r.result + "': " + p;
  const int type = vectorObjectType(r.outlets);
  if (type < 1 || type > 3)
    return "El vector " + bareOf(r.outlets, ".vct") +
           " no es de puntos, líneas ni polígonos: no sirve para delimitar cuencas.";
  if (r.method == WshMethod::BothSides && vectorObjectType(r.stream) != 2)
    return "El vector " + bareOf(r.stream, ".vct") + " de la corriente principal no es de líneas.";
  // The outlets, and the main stream, are burnt onto an empty raster on the elevation model's
  // grid; an outlet that marks no cell of it (a point or a line off the model, a polygon that holds
  // no cell centre) has no watershed: alone, it leaves an empty result.
  const gisattr::Layer dem{"el modelo numérico de altitud", r.dem, {}};
  const gisattr::Layer outlets{"los elementos para la delimitación", r.outlets, {}, true};
  gisattr::LayerCheck check;
  check.sameSystem(outlets, dem);
  if (r.method == WshMethod::BothSides) check.sameSystem({"la corriente principal", r.stream, {}}, dem);
  check.featuresOn(outlets, dem, gisattr::LayerCheck::Points::Each,
                   "sin una celda marcada no hay cuenca que delimitar");
  // A main stream off the model would split no watershed into its two sides.
  if (r.method == WshMethod::BothSides)
    check.featuresOn({"la corriente principal", r.stream, {}}, dem, gisattr::LayerCheck::Points::Some,
                     "ninguna cuenca se dividiría en sus dos lados");
  return check.problem();
}

std::string wshDlmResultFile(const WshDlmRequest& r) {
  return r.workingFolder + r.result + (r.method == WshMethod::Accumulative ? ".rgf" : ".rst");
}

namespace {

void rasterizeOutlets(const WshDlmRequest& r) {
  const int type = vectorObjectType(r.outlets);
  engine().runModule("Initial", {"~$~Pnt000.rst", "1", "1", "0", "1", "~$~Alt.rst"});
  switch (type) {
    case 1: engine().runModule("PointRas", {r.outlets, "~$~Pnt000.rst", "1"}); break;
    case 2: engine().runModule("LineRas", {r.outlets, "~$~Pnt000.rst"}); break;
    case 3: engine().runModule("PolyRas", {r.outlets, "~$~Pnt000.rst", "1"}); break;
    default:
      throw std::runtime_error("El vector " + bareOf(r.outlets, ".vct") +
                               " no es de puntos, líneas ni polígonos.");
  }
}

void delimitAccumulative(const WshDlmRequest& r, int n, const std::vector<long long>& ids) {
  const std::string& w = r.workingFolder;
  const std::string& N = r.result;
  std::vector<std::string> members;
  for (int k = 1; k < n; ++k) {
    const std::string id = std::to_string(ids[std::size_t(k)]);
    ui::progress("Cuenca " + N + "_" + id, k, n - 1);
    engine().runModule("Assign", {"~$~Pnt000.rst", "~$~rstPnt.rst", "~$~IdWsh_" + std::to_string(k) + ".avl"});
    engine().runModule("watershed", {"~$~Alt.rst", N + "_" + id + ".rst", "n", "~$~rstPnt.rst", "n", "n"});
    engine().runModule("PolyVec", {N + "_" + id + ".rst", "1", N + "_" + id + ".vct", "Y", "0"});
    if (r.display) engine().AddLayer(w + N + "_" + id + ".vct", "uniblack");
    members.push_back(N + "_" + id);
  }
  gis::writeGroup(w + N + ".rgf", members);
}

void delimitIndependent(const WshDlmRequest& r) {
  const std::string& N = r.result;
  if (r.method == WshMethod::Independent) {
    engine().runModule("watershed", {"~$~Alt.rst", N + ".rst", "n", "~$~Pnt000.rst", "n", "n"});
    engine().runModule("PolyVec", {N + ".rst", "1", N + ".vct", "Y", "0"});
    if (r.display) engine().AddLayer(r.workingFolder + N + ".vct", "PolyOutUniformWhite1");
  } else {
    engine().runModule("watershed", {"~$~Alt.rst", "~$~WshALR.rst", "n", "~$~Pnt000.rst", "n", "n"});
  }
}

void splitRiverSides(const WshDlmRequest& r, const std::vector<long long>& ids) {
  const std::string& w = r.workingFolder;
  const std::string& N = r.result;
  engine().runModule("Initial", {"~$~rio.rst", "1", "1", "0", "1", "~$~WshALR.rst"});
  engine().runModule("LineRas", {r.stream, "~$~rio.rst"});
  engine().RunModule("Reclass", "i*~$~rio.rst*~$~rio_Vlr0.rst*2*0*1*99999*1*0*1*-9999*1");
  engine().runModule("Initial", {"~$~wsh_0.rst", "1", "1", "0", "1", "~$~WshALR.rst"});
  engine().runModule("Extract", {"~$~WshALR.rst", "~$~WshALR.rst", "1", "1", "~$~Cncavl.avl"});
  const std::vector<gis::ZoneValue> sheds = gis::readZoneListing(w + "~$~Cncavl.avl");
  int m = 0;
  for (const gis::ZoneValue& z : sheds) {
    const std::string v = std::to_string(z.zone), v1 = std::to_string(z.zone + 1);
    ui::progress("Lados del río en la cuenca " + v, m + 1, (long long)sheds.size());
    engine().RunModule("Reclass", "i*~$~WshALR.rst*~$~Wsh.rst*2*0*0*" + v + "*1*" + v + "*" + v1 + "*0*" + v1 +
                                      "*99999*-9999*1");
    engine().RunModule("Overlay", "2*~$~Wsh.rst*~$~rio_Vlr0.rst*~$~RvrWsh_a.rst");
    engine().RunModule("Reclass", "i*~$~RvrWsh_a.rst*~$~RvrWsh.rst*2*0*-1*1*1*1*2*-9999*1");
    engine().RunModule("Overlay", "3*~$~Wsh.rst*~$~rio_Vlr0.rst*~$~Wsh1.rst");
    engine().RunModule("Group", "~$~Wsh1.rst*N*~$~Wsh2.rst*1*0");
    engine().RunModule("Reclass", "i*~$~Wsh2.rst*~$~Wsh3.rst*2*0*0*1*1*1*2*2*2*9999*-9999*1");
    engine().RunModule("Overlay", "1*~$~RvrWsh.rst*~$~Wsh3.rst*~$~Wsh4.rst");
    engine().RunModule("Overlay", "3*~$~WshALR.rst*~$~Wsh.rst*~$~Wsh5.rst");
    engine().RunModule("Scalar", "~$~Wsh5.rst*~$~Wsh6.rst*3*10");
    const double sides = docNumber(w + "~$~Wsh4.rdc", 14);
    if (sides == 2)
      engine().RunModule("Overlay", "1*~$~Wsh6.rst*~$~Wsh4.rst*~$~Wsh7.rst");
    else
      engine().RunModule("Overlay", "1*~$~Wsh6.rst*~$~Wsh_0.rst*~$~Wsh7.rst");
    // Each partial sum is read once; the zero raster serves every watershed with one side.
    if (m > 0) gis::discardAfterNextRun({w + "~$~wsh_" + std::to_string(m) + ".rst"});
    engine().RunModule("Overlay", "1*~$~wsh_" + std::to_string(m) + ".rst*~$~wsh7.rst*~$~wsh_" +
                                      std::to_string(m + 1) + ".rst");
    ++m;
  }
  for (const char* ext : {".rst", ".rdc"}) {
    auto from = base::resolveExisting(w + "~$~wsh_" + std::to_string(m) + ext);
    if (!from) throw std::runtime_error("No se encontró " + w + "~$~wsh_" + std::to_string(m) + ext + ".");
    fs::rename(*from, w + N + ext);
  }
  const double top = docNumber(w + N + ".rdc", 14);
  if (top > 32767) {
    std::vector<std::string> lines = base::readTextLines(w + N + ".rdc");
    const long long first = ids.size() > 1 ? ids[1] : 0;
    if (lines.size() >= 18) lines[17] = "display min : " + std::to_string(first) + "0.0000000";
    base::writeTextLines(w + N + ".rdc", lines);
    if (r.display) {
      engine().DisplayFile(w + N + ".rst", "qual", 0, 1, 0, 0, 0, -1);
      engine().AddLayer(r.stream, "LineSldUniformWhite1");
    }
  } else {
    engine().runModule("PolyVec", {N + ".rst", "1", N + ".vct", "Y", "0"});
    if (r.display) engine().AddLayer(w + N + ".vct", "uniblack");
  }
}

}  // namespace

void RunWshDlm(const WshDlmRequest& r) {
  if (std::string p = wshDlmProblem(r); !p.empty()) throw std::runtime_error(p);
  // The temporaries stay in memory until the cleanup at the end deletes them.
  gis::TemporariesInMemory held;
  TfrmUtl utl;
  ui::progress("Relleno de depresiones del modelo de altitud");
  engine().runModule("pitremoval", {r.dem, "~$~Alt.rst"});
  ui::progress("Salidas de las cuencas");
  rasterizeOutlets(r);
  int n = 0;
  std::string list;
  std::vector<long long> ids;
  switch (r.method) {
    case WshMethod::Accumulative:
      utl.CountIds(r.workingFolder, "~$~Pnt000.rst", n, list);
      utl.CreateIdAvl(r.workingFolder, list, n, ids);
      if (n < 2) throw std::runtime_error("El vector " + bareOf(r.outlets, ".vct") + " no marca ninguna salida en el modelo de altitud.");
      delimitAccumulative(r, n, ids);
      break;
    case WshMethod::Independent:
      ui::progress("Cuencas " + r.result);
      delimitIndependent(r);
      break;
    case WshMethod::BothSides:
      utl.CountIds(r.workingFolder, "~$~Pnt000.rst", n, list);
      utl.CreateIdAvl(r.workingFolder, list, n, ids);
      ui::progress("Cuencas " + r.result);
      delimitIndependent(r);
      splitRiverSides(r, ids);
      break;
  }
  utl.DeleteTmpFiles(r.workingFolder);
  held.finish();
}

// ---------------------------------------------------------------------------------------------
// Parameters: hypsometry

long long elevationIncrement(double cellWidth) {
  if (!std::isfinite(cellWidth)) return 1;
  return std::max(1LL, (long long)std::llround(cellWidth));
}

HypsoClasses hypsoClasses(double minElevation, double maxElevation, long long inc) {
  HypsoClasses c;
  const long long mn = (long long)std::trunc(minElevation), mx = (long long)std::trunc(maxElevation);
  c.bottom = (long long)std::trunc(double(mn) / 100) * 100;
  c.top = (long long)std::trunc(double(mx) / 100) * 100 + 100;
  c.count = (long long)std::nearbyint(double(c.top - c.bottom) / double(inc));  // halves to even
  return c;
}

bool hypsoRatio(const std::vector<double>& above, const std::vector<double>& lower, double& ratio) {
  const std::size_t m = std::min(above.size(), lower.size());
  if (m < 2) return false;
  // The corner (above(m), lo(1)), then the curve points (above(c), lo(c)).
  std::vector<double> x{above[m - 1]}, y{lower[0]};
  for (std::size_t c = 0; c < m; ++c) {
    x.push_back(above[c]);
    y.push_back(lower[c]);
  }
  const std::size_t v = x.size();
  double sum = 0;
  for (std::size_t i = 0; i < v; ++i) sum += y[i] * (x[(i + v - 1) % v] - x[(i + 1) % v]);
  const double area = std::fabs(sum) / 2;
  if (!(area > 0)) return false;
  const double a = std::fabs(above[m - 1] - above[0]), b = std::fabs(lower[m - 1] - lower[0]);
  ratio = (a * b - area) / area;
  return true;
}

namespace {

struct Run {
  explicit Run(const WshPrmRequest& request) : r(request) {}
  const WshPrmRequest& r;
  std::string w;
  std::string database;  // W + collection + ".mdb"
  long long inc = 0;
  double incReal = 0;
  bool group = false;
  // Watersheds in run order: for a region raster the zones of the raster, for a group its rasters.
  int n = 0;
  std::vector<long long> ids;          // ids[1..n-1]
  std::vector<std::string> lines;      // group lines (lines[1..n-1] bare raster names)
  std::string list;                    // identifier list name
  std::vector<std::string> idTexts;    // identifier texts, position k-1
  std::vector<std::optional<double>> rh;
  struct Channel {
    long long id = 0;
    double emx = 0, emn = 0, lc = 0, la = 0;
    std::optional<double> sh, scp;
  };
  std::vector<Channel> channels;
  std::optional<db::Database> db_;
  db::Database& out() { return *db_; }

  std::string groupRaster(int k) const { return r.regionFolder + lines[std::size_t(k)] + ".rst"; }
  long long steps() const { return n - 1; }
};

void writeHypsoTable(Run& run, const std::string& name, const std::vector<long long>& lo,
                     const std::vector<long long>& hi, const std::vector<double>& area, const std::vector<double>& pct,
                     const std::vector<double>& above) {
  db::Transaction t = run.out().transaction();
  db::dropTable(run.out(), name);
  db::createTable(run.out(), name,
                  {{"CnvMin", "Char(5)"}, {"CnvMax", "Char(5)"}, {"Srf_Crv", "Float"}, {"PrcTtl", "Float"},
                   {"PrcLmtInf", "Float"}});
  const std::string sql = "INSERT INTO " + db::quoteId(name) +
                          " (\"CnvMin\",\"CnvMax\",\"Srf_Crv\",\"PrcTtl\",\"PrcLmtInf\") VALUES (?1, ?2, Round(?3, 2), "
                          "Round(?4, 2), Round(?5, 2))";
  for (std::size_t c = 0; c < area.size(); ++c)
    run.out().exec(sql, {std::to_string(lo[c]), std::to_string(hi[c]), area[c], pct[c], above[c]});
  t.commit();
}

void hypsometry(Run& run, int k) {
  const WshPrmRequest& r = run.r;
  const std::string& w = run.w;
  if (!run.group) {
    engine().runModule("Assign", {r.regionFile, "~$~Cnc.rst", w + run.list + "_" + std::to_string(k) + ".avl"});
    engine().RunModule("Reclass", "i*" + w + "~$~Cnc.rst*~$~RclCnc.rst*2*1*1*99999*-9999*1");
  } else {
    engine().runModule("reclass", {"i", run.groupRaster(k), "~$~RclCnc.rst", "2", "1", "1", "99999", "-9999", "1"});
  }
  engine().runModule("Overlay", {"3", r.dem, "~$~RclCnc.rst", "~$~AltCnc.rst"});
  const double mx = std::trunc(docNumber(w + "~$~AltCnc.rdc", 14));
  engine().RunModule("Reclass", "i*" + w + "~$~AltCnc.rst*~$~AltCnc1.rst*2*20000*0*0*-9999*1");
  const double mn = std::trunc(docNumber(w + "~$~AltCnc1.rdc", 13));
  const HypsoClasses cls = hypsoClasses(mn, mx, run.inc);
  std::vector<std::string> rcl;
  for (long long j = 1; j <= cls.count; ++j) {
    const double lo = double(cls.bottom + (j - 1) * run.inc);
    const double hi = lo + run.incReal;
    if (run.group && hi == 0) continue;
    rcl.push_back(std::to_string(j) + " " + base::formatPascal(lo) + " " + base::formatPascal(hi));
  }
  base::writeTextLines(w + "~$~IntHipso.rcl", rcl);
  const std::string classes = run.group ? "~$~Rgn_Hps.rst" : "~$~Hps.rst";
  // The elevations of the watershed alone are classed: the cells outside hold 20000, no class.
  engine().RunModule("Reclass", "i*" + w + "~$~AltCnc1.rst*" + classes + "*3*~$~IntHipso.rcl*1");
  engine().runModule("Area", {classes, "2", "6", "~$~AltCncRcl.avl"});
  // Rows by class value: each row carries its own bounds, whatever classes have no cells.
  std::map<long long, double> areaOf;
  for (const gis::ZoneValue& z : gis::readZoneListing(w + "~$~AltCncRcl.avl"))
    if (z.zone >= 1 && z.zone <= cls.count) areaOf.emplace(z.zone, z.value);
  std::vector<long long> lo, hi;
  std::vector<double> area;
  for (long long j = 1; j <= cls.count; ++j) {
    auto it = areaOf.find(j);
    if (it == areaOf.end() && !run.group) continue;
    const long long l = cls.bottom + (j - 1) * run.inc;
    if (run.group && l + run.incReal == 0) continue;
    lo.push_back(l);
    hi.push_back((long long)std::trunc(double(l) + run.incReal));
    area.push_back(it == areaOf.end() ? 0.0 : it->second);
  }
  double total = 0;
  for (double a : area) total += a;
  std::vector<double> pct, above;
  double rest = 100;
  for (double a : area) {
    above.push_back(rest);
    const double p = total > 0 ? a * 100 / total : 0;
    pct.push_back(p);
    rest -= p;
  }
  const std::string idText =
      run.group ? engine().ReadRasterDocField(r.regionFolder + run.lines[std::size_t(k)] + ".rdc", 14)
                : std::to_string(run.ids[std::size_t(k)]);
  run.idTexts.push_back(idText);
  const std::string table = (run.group ? "X_" : "X") + r.curve + "_" + idText;
  writeHypsoTable(run, table, lo, hi, area, pct, above);

  std::vector<ui::ChartPoint> points;
  for (std::size_t c = 0; c < area.size(); ++c)
    if (!run.group || area[c] > 0) points.push_back({above[c], double(lo[c]) + 100, {}});
  if (!hi.empty()) points.push_back({0, double(hi.back()) + 100, {}});
  drawChart(w + r.curve + "_" + idText + ".bmp",
            QString::fromUtf8("Curva Hipsométrica \"Cuenca: ") + QString::fromStdString(idText) + "\"",
            QString::fromUtf8("Porcentaje límite inferior"), QString::fromUtf8("Altitud (m)"), 0, 100,
            double(cls.bottom), double(cls.top) + 100, points, QColor(Qt::darkBlue));

  std::vector<double> lower(lo.begin(), lo.end());
  double ratio = 0;
  if (hypsoRatio(above, lower, ratio))
    run.rh.push_back(ratio);
  else
    run.rh.push_back(std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Parameters: main channel

void mainChannel(Run& run, int k) {
  const WshPrmRequest& r = run.r;
  const std::string& w = run.w;
  long long idNumber;
  if (!run.group) {
    idNumber = run.ids[std::size_t(k)];
    const std::string id = std::to_string(idNumber);
    engine().runModule("Assign", {r.regionFile, "~$~WshRcl_" + id + ".rst", run.list + "_" + std::to_string(k) + ".avl"});
    engine().RunModule("Reclass", "i*~$~WshRcl_" + id + ".rst*~$~WshRcl001.rst*2*1*1*999999*-9999*1");
  } else {
    int cnt = 0;
    std::string name;
    std::vector<long long> own;
    TfrmUtl().CountIds(w, run.groupRaster(k), cnt, name);
    TfrmUtl().CreateIdAvl(w, name, cnt, own);
    if (cnt < 2) throw std::runtime_error("El raster " + run.groupRaster(k) + " no tiene ninguna cuenca.");
    idNumber = own[1];
    engine().runModule("Reclass", {"i", run.groupRaster(k), "~$~WshRcl001.rst", "2", "1", "1", "999999", "-9999", "1"});
  }
  const std::string id = std::to_string(idNumber);
  engine().RunModule("Overlay", "3*~$~WshRcl001.rst*~$~Rnf000.rst*~$~Rvr001.rst");
  const double D = docNumber(w + "~$~Rvr001.rdc", 14);
  const double S = D / 100 / 5.5;
  engine().RunModule("Reclass", "i*~$~Rvr001.rst*~$~Rvr002.rst*2*0*1*" + num(S) + "*-9999*1");
  engine().RunModule("Reclass", "i*~$~Rvr002.rst*~$~Rvr003.rst*2*1*1*99999999*-1*0*1*-9999*2");
  engine().RunModule("Reclass", "i*~$~Rvr001.rst*~$~Pnt000.rst*2*0*0*" + num(D) + "*1*" + num(D) + "*99999999*-9999*1");
  engine().RunModule(run.group ? "cost" : "Cost", "2*~$~Pnt000.rst*~$~Rvr003.rst*#*~$~Cost000.rst*1");
  const double M = docNumber(w + "~$~Cost000.rdc", 14);
  const std::string S1 = std::to_string((long long)std::trunc(M)), S2 = std::to_string((long long)std::trunc(M + 10));
  engine().RunModule("Reclass", "i*~$~Cost000.rst*~$~Cost001.rst*2*0*-1*" + S1 + "*1*" + S1 + "*" + S2 + "*-9999*1");
  engine().RunModule("Pathway", "~$~Cost000.rst*~$~Cost001.rst*~$~RvrPrn_1.rst*y*q");
  engine().RunModule("Reclass", "i*~$~RvrPrn_1.rst*~$~RvrRclOrg.rst*2*0*0*1*" + id + "*1*9999999*-9999*1");
  engine().RunModule("Extract", "~$~RvrPrn_1.rst*~$~RvrRclOrg.rst*1*2*~$~ClvRvr.avl");
  engine().RunModule("LineVec", "~$~RvrRclOrg.rst*~$~RvrRclOrg_1.vct");
  engine().RunModule("VctAssign", "~$~RvrRclOrg_1.vct*~$~RvrRclOrg_2.vct*~$~ClvRvr.avl");
  engine().RunModule("PointVec", "~$~Pnt000.rst*~$~Pnt009.vct");
  engine().runModule("XYZIDRIS", {"2", "1", w + "~$~Pnt009.vct", "~$~Lngax01.XYZ"});
  engine().runModule("PointVec", {w + "~$~Cost001.rst", "~$~Pnt010.vct"});
  engine().runModule("XYZIDRIS", {"2", "1", w + "~$~Pnt010.vct", "~$~Lngax02.XYZ"});
  auto firstXY = [&](const std::string& file, double& x, double& y) {
    std::vector<std::string> lines = base::readTextLines(file);
    std::istringstream in(lines.empty() ? std::string() : lines[0]);
    std::string xs, ys;
    in >> xs >> ys;
    auto xv = base::parseNumber(xs), yv = base::parseNumber(ys);
    if (!xv || !yv) throw std::runtime_error(file + ": la primera línea no tiene coordenadas.");
    x = *xv;
    y = *yv;
  };
  double x1, y1, x2, y2;
  firstXY(w + "~$~Lngax01.XYZ", x1, y1);
  firstXY(w + "~$~Lngax02.XYZ", x2, y2);
  const std::string channelVector = w + r.channel + "_" + id + ".vct";
  TfrmUtl().OrientLine(w + "~$~RvrRclOrg_2.vct", channelVector, x2, y2);
  if (r.display) engine().AddLayer(channelVector, "LineSldUniformBlue2", 1, 0, 255);

  Run::Channel ch;
  engine().RunModule("Reclass", "i*~$~Pnt000.rst*~$~rstPnt_" + id + ".rst*2*0*0*1*" + id + "*1*9999999*-9999*1");
  engine().runModule("Extract", {"~$~rstPnt_" + id + ".rst", r.dem, "1", "2", "~$~AltMin.avl"});
  const gis::ZoneValue outlet = firstZone(w + "~$~AltMin.avl");
  ch.id = outlet.zone;
  ch.emn = outlet.value;
  engine().runModule("Extract", {"~$~Cost001.rst", r.dem, "1", "2", "~$~AltMax.avl"});
  ch.emx = firstZone(w + "~$~AltMax.avl").value;

  const std::string ipf = "~$~tmp00" + std::to_string(k) + ".ipf";
  engine().runModule("Profile", {"1", channelVector, r.dem, "Y", ipf}, "sent from lcc");
  std::vector<std::string> lines = base::readTextLines(w + ipf);
  std::vector<ui::ChartPoint> points;
  for (std::size_t i = 4; i < lines.size(); ++i) {
    std::istringstream in(lines[i]);
    std::string ds, vs;
    in >> ds >> vs;
    auto d = base::parseNumber(ds), v = base::parseNumber(vs);
    if (!d || !v) throw std::runtime_error(w + ipf + " línea " + std::to_string(i + 1) + ": no es un punto del perfil.");
    points.push_back({*d, *v, {}});
  }
  if (points.empty()) throw std::runtime_error(w + ipf + ": el perfil no tiene puntos.");
  const double last = points.back().x;
  ch.lc = last / 1000;
  drawChart(w + r.channel + "_" + id + ".bmp", QString::fromUtf8("Perfil del Cauce Principal: ") + QString::fromStdString(id),
            QString::fromUtf8("Distancia, m"), QString::fromUtf8("Altitud, m"), 0, last + 100, ch.emn - 100,
            ch.emx + 100, points, QColor(Qt::darkGreen));
  ch.la = std::hypot(x2 - x1, y2 - y1) / 1000;
  if (ch.la > 0) ch.sh = ch.lc / ch.la;

  // The channel's own slope, while its raster is at hand.
  engine().runModule("Overlay", {"3", r.dem, "~$~RvrPrn_1.rst", "~$~RvrAlt.rst"});
  gis::writeGroup(w + "~$~RvrAlt.rgf", {"~$~RvrAlt"});
  engine().RunModule("Metaupdte", "1*~$~RvrAlt.rgf*21*0");
  engine().RunModule("Metaupdte", "1*~$~RvrAlt.rgf*22*Background");
  engine().RunModule("Surface", "1*~$~RvrAlt.rst*~$~RvrSlp.rst*#*p*1");
  engine().RunModule("Extract", "~$~RvrPrn_1.rst*~$~RvrSlp.rst*1*4*~$~RvrSlp.avl");
  ch.scp = firstZone(w + "~$~RvrSlp.avl").value;
  run.channels.push_back(ch);
}

// ---------------------------------------------------------------------------------------------
// Parameters: measures and the parameter table

void measuresOf(const WshPrmRequest& r, const std::string& region, const std::string& suffix) {
  engine().runModule("Area", {region, "2", "6", "~$~CFC1" + suffix + ".avl"});
  engine().runModule("Perim", {region, "2", "4", "~$~CFC2" + suffix + ".avl"});
  engine().runModule("Extract", {region, r.dem, "1", "4", "~$~CFC3" + suffix + ".avl"});
  engine().runModule("Surface", {"1", r.dem, "~$~Pmedg.rst", "#", "d", "1"});
  engine().runModule("Extract", {region, "~$~Pmedg.rst", "1", "4", "~$~CFC4" + suffix + ".avl"});
  engine().runModule("Surface", {"1", r.dem, "~$~Pmedp.rst", "#", "p", "1"});
  engine().runModule("Extract", {region, "~$~Pmedp.rst", "1", "4", "~$~CFC5" + suffix + ".avl"});
}

void calcWshMeasures(Run& run) {
  const std::string& w = run.w;
  if (!run.group) {
    ui::progress("Área, perímetro, altitud y pendiente de las cuencas");
    measuresOf(run.r, run.r.regionFile, "");
    return;
  }
  for (int k = 1; k < run.n; ++k) {
    ui::progress("Área, perímetro, altitud y pendiente de " + run.lines[std::size_t(k)], k, run.steps());
    measuresOf(run.r, run.groupRaster(k), "_" + std::to_string(k));
  }
  for (int i = 1; i <= 5; ++i) {
    std::vector<std::string> out{"0 0"};
    for (int k = 1; k < run.n; ++k) {
      const gis::ZoneValue z = firstZone(w + "~$~CFC" + std::to_string(i) + "_" + std::to_string(k) + ".avl");
      out.push_back(std::to_string(z.zone) + " " + num(z.value));
    }
    base::writeTextLines(w + "~$~CFC" + std::to_string(i) + ".avl", out);
  }
}

void saveWshParamTable(Run& run) {
  const std::string& w = run.w;
  const WshPrmRequest& r = run.r;
  ui::progress("Tabla de parámetros " + r.collection);
  // The ratio values file: one line per watershed, the ratio with two decimals (none when undefined).
  {
    std::vector<std::string> cfc6{"0 0"};
    for (std::size_t k = 0; k < run.idTexts.size(); ++k)
      cfc6.push_back(run.idTexts[k] + (run.rh[k] ? " " + base::formatFixed(*run.rh[k], 2) : std::string()));
    base::writeTextLines(w + "~$~CFC6.avl", cfc6);
  }
  std::map<long long, double> m[5];
  for (int i = 0; i < 5; ++i) m[i] = zoneMap(w + "~$~CFC" + std::to_string(i + 1) + ".avl");
  std::map<long long, std::optional<double>> rhOf;
  for (std::size_t k = 0; k < run.idTexts.size(); ++k) {
    auto id = base::parseNumber(run.idTexts[k]);
    if (id) rhOf[(long long)*id] = run.rh[k];
  }
  std::map<long long, std::optional<double>> scpOf;
  for (const Run::Channel& c : run.channels) scpOf[c.id] = c.scp;

  db::Transaction t = run.out().transaction();
  db::dropTable(run.out(), "Tmp_Rvr");
  db::createTable(run.out(), "Tmp_Rvr",
                  {{"ClvRgn", "Integer"}, {"Emx_m", "Float"}, {"Emn_m", "Float"}, {"Lc_km", "Float"},
                   {"La_km", "Float"}, {"Sh", "Float"}});
  for (const Run::Channel& c : run.channels)
    run.out().exec(
        "INSERT INTO \"Tmp_Rvr\" (\"ClvRgn\",\"Emx_m\",\"Emn_m\",\"Lc_km\",\"La_km\",\"Sh\") VALUES (?1, Round(?2, 2), "
        "Round(?3, 2), Round(?4, 2), Round(?5, 2), Round(?6, 2))",
        {c.id, c.emx, c.emn, c.lc, c.la, orNull(c.sh)});
  db::dropTable(run.out(), "Tmp_Wsh");
  db::createTable(run.out(), "Tmp_Wsh",
                  {{"ClvRgn", "Integer"}, {"A_km2", "Float"}, {"P_km", "Float"}, {"Em_m", "Float"},
                   {"Pm_g", "Float"}, {"Pm_p", "Float"}, {"Rh", "Float"}, {"Kc", "Float"}, {"Rci", "Float"},
                   {"Sc_p", "Float"}});
  for (const auto& entry : m[0]) {
    // Named references, not a structured binding: the lambda below captures the key.
    const auto& id = entry.first;
    const auto& a = entry.second;
    auto at = [&](int i) -> std::optional<double> {
      auto it = m[i].find(id);
      return it == m[i].end() ? std::nullopt : std::optional<double>(it->second);
    };
    const std::optional<double> p = at(1);
    std::optional<double> kc, rci;
    if (a > 0 && p && *p > 0) {
      const long double A = a, P = *p;
      kc = double(0.282L * P / std::sqrt(A));
      rci = double(4 * 3.14159265358979323846L * A / (P * P));
    }
    run.out().exec(
        "INSERT INTO \"Tmp_Wsh\" (\"ClvRgn\",\"A_km2\",\"P_km\",\"Em_m\",\"Pm_g\",\"Pm_p\",\"Rh\",\"Kc\",\"Rci\","
        "\"Sc_p\") VALUES (?1, Round(?2, 2), Round(?3, 2), Round(?4, 2), Round(?5, 2), Round(?6, 2), Round(?7, 2), "
        "Round(?8, 2), Round(?9, 2), Round(?10, 2))",
        {id, a, orNull(p), orNull(at(2)), orNull(at(3)), orNull(at(4)), orNull(rhOf.count(id) ? rhOf[id] : std::nullopt),
         orNull(kc), orNull(rci), orNull(scpOf.count(id) ? scpOf[id] : std::nullopt)});
  }
  db::dropTable(run.out(), r.collection);
  const std::string drop = "(\"Tmp_Rvr\".\"Emx_m\" - \"Tmp_Rvr\".\"Emn_m\")";
  const std::string lc = "\"Tmp_Rvr\".\"Lc_km\"";
  const std::string defined = "CASE WHEN " + drop + " > 0 AND " + lc + " > 0 THEN ";
  db::selectInto(
      run.out(), r.collection,
      "SELECT \"Tmp_Wsh\".\"ClvRgn\", \"Tmp_Wsh\".\"A_km2\", \"Tmp_Wsh\".\"P_km\", \"Tmp_Wsh\".\"Em_m\", "
      "\"Tmp_Wsh\".\"Pm_g\", \"Tmp_Wsh\".\"Pm_p\", \"Tmp_Wsh\".\"Kc\", \"Tmp_Wsh\".\"Rci\", \"Tmp_Wsh\".\"Rh\", "
      "\"Tmp_Rvr\".\"Lc_km\", \"Tmp_Rvr\".\"La_km\", \"Tmp_Rvr\".\"Sh\", \"Tmp_Rvr\".\"Emx_m\", \"Tmp_Rvr\".\"Emn_m\", "
      "\"Tmp_Wsh\".\"Sc_p\", " +
          defined + "Round(0.066 * Pow(" + lc + " / Sqr(" + drop + " / (" + lc + " * 1000)), 0.77), 2) END AS " +
          "\"Tc_Kirpich_h\", " + defined + "Round(Pow((0.8708 * Pow(" + lc + ", 3)) / " + drop +
          ", 0.385), 2) END AS \"Tc_CHPW_h\" FROM \"Tmp_Rvr\" INNER JOIN \"Tmp_Wsh\" ON \"Tmp_Rvr\".\"ClvRgn\" = "
          "\"Tmp_Wsh\".\"ClvRgn\" ORDER BY \"Tmp_Wsh\".rowid",
      {}, {{"Tc_Kirpich_h", "Float"}, {"Tc_CHPW_h", "Float"}});
  db::dropTable(run.out(), "Tmp_Rvr");
  db::dropTable(run.out(), "Tmp_Wsh");
  t.commit();

  gisattr::CreateVlx(w + r.collection + ".vlx", r.collection, run.database, r.collection, "ClvRgn");
  if (r.display) engine().AddLayer(w + r.collection + ".ClvRgn", "PolyOutUniformBlack1", 1, 0, 255);
}

}  // namespace

std::string wshPrmProblem(const WshPrmRequest& r) {
  const std::pair<const char*, const std::string*> names[] = {
      {"Parámetros de cuenca", &r.collection}, {"Cauce Principal", &r.channel}, {"Curva hipsométrica", &r.curve}};
  for (const auto& [role, name] : names)
    if (std::string p = fileNameProblem(*name); !p.empty()) return std::string(role) + " '" + *name + "': " + p;
  for (const auto& [role, name] : {names[0], names[2]}) {
    try {
      db::checkNewName(*name);
    } catch (const db::Error& e) {
      return std::string(role) + " '" + *name + "': " + e.what();
    }
  }
  for (const char* reserved : {"Tmp_Wsh", "Tmp_Rvr"})
    if (db::equalsNoCase(r.collection, reserved))
      return "Parámetros de cuenca '" + r.collection + "': el nombre " + reserved +
             " lo usa el cálculo para sus tablas temporales; elija otro.";
  const std::string inc = r.increment;
  auto v = base::parseNumber(inc);
  if (!v || *v != std::trunc(*v) || inc.find_first_of(".eE") != std::string::npos)
    return "'" + inc + "' is not a valid integer value";
  if (*v <= 0) return "Incremento en altitud '" + inc + "': debe ser mayor que 0.";
  // The channel's length and straight length are the model's coordinates taken as metres, and the
  // areas and perimeters come from its cells: a model in degrees (as elevation models are often
  // distributed, and as the delimitation takes them) gives no lengths on the ground.
  const gisattr::Layer dem{"el modelo numérico de altitud", r.dem, {}};
  gisattr::LayerCheck check;
  check.inMetres(dem, "el área y el perímetro de las cuencas y la longitud de sus cauces se miden en metros",
                 gisattr::projectIntoMetres(dem) +
                     " y delimite las cuencas sobre el modelo proyectado con \"Delimitación de cuencas\".");
  // Each watershed's cells are laid over the elevation model's, cell by cell: the region raster,
  // or every raster of the group, must be on the model's grid.
  std::vector<gisattr::Layer> rasters{dem};
  const std::string what = "el límite de cuenca";
  if (base::equalsNoCase(r.regionKind, ".rgf")) {
    if (base::resolveExisting(r.regionFile))
      for (const std::string& member : groupMembers(r.regionFile))
        rasters.push_back({what, r.regionFolder + member + ".rst", {}});
  } else {
    rasters.push_back({what, r.regionFile, {}});
  }
  check.sameGrid(rasters, "Use un límite de cuenca de la rejilla del modelo numérico de altitud, por ejemplo el que "
                          "da \"Delimitación de cuencas\" con ese modelo.");
  // The areas and perimeters are measured on the region's own documentation.
  for (std::size_t k = 1; k < rasters.size(); ++k)
    check.groundUnits(rasters[k], "el área y el perímetro de cada cuenca se miden sobre el terreno");
  return check.problem();
}

WshPrmResult RunWshPrm(const WshPrmRequest& r) {
  if (std::string p = wshPrmProblem(r); !p.empty()) throw std::runtime_error(p);
  Run run(r);
  run.w = r.workingFolder;
  run.database = r.workingFolder + r.collection + ".mdb";
  run.inc = (long long)*base::parseNumber(r.increment);
  run.incReal = *base::parseNumber(r.increment);
  run.group = base::equalsNoCase(r.regionKind, ".rgf");
  TfrmUtl utl;
  const std::string& w = run.w;

  ui::progress("Relleno de depresiones del modelo de altitud");
  engine().runModule("Pitremoval", {r.dem, "~$~AltPtr.rst"});
  gisattr::CreateMdb(run.database);
  run.db_.emplace(db::open(run.database));

  if (!run.group) {
    ui::progress("Polígonos de las cuencas");
    engine().runModule("PolyVec", {r.regionFile, "1", r.collection + ".vct", "Y", "0"});
    utl.CountIds(w, r.regionFile, run.n, run.list);
    utl.CreateIdAvl(w, run.list, run.n, run.ids);
  } else {
    utl.ReadLines(r.regionFile, run.n, run.lines);
    while (run.n > 1 && trimmed(run.lines[std::size_t(run.n - 1)]).empty()) --run.n;
    for (int k = 1; k < run.n; ++k) run.lines[std::size_t(k)] = trimmed(run.lines[std::size_t(k)]);
    ui::progress("Polígonos de las cuencas");
    utl.MergeRstPolygons(r.collection, r.regionFolder, run.n, run.lines);
  }
  if (run.n < 2) throw std::runtime_error("La región " + bareOf(r.regionFile) + " no tiene ninguna cuenca.");

  for (int k = 1; k < run.n; ++k) {
    ui::progress("Curva hipsométrica de la cuenca " + std::to_string(k) + " de " + std::to_string(run.steps()), k,
                 run.steps());
    hypsometry(run, k);
  }
  calcWshMeasures(run);
  ui::progress("Acumulación del escurrimiento");
  engine().RunModule("Runoff", "~$~AltPtr.rst*~$~Rnf000.rst*n*none*none*none*none");
  for (int k = 1; k < run.n; ++k) {
    ui::progress("Cauce principal de la cuenca " + std::to_string(k) + " de " + std::to_string(run.steps()), k,
                 run.steps());
    mainChannel(run, k);
  }
  saveWshParamTable(run);
  run.db_.reset();
  utl.DeleteTmpFiles(w);
  WshPrmResult result;
  result.ids = run.idTexts;
  return result;
}

}  // namespace hydrocycle
