// The RunModule commands of the vector family: each checks its line, reads its inputs, calls the
// in-memory work of vector_ops.hpp and writes its outputs through the engine's writers.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/modules/algebra/modules.hpp"
#include "platform/gis/modules/vector/modules.hpp"
#include "platform/gis/modules/vector/vector_ops.hpp"
#include "platform/gis/refsys.hpp"
#include "platform/gis/values.hpp"
#include "platform/gis/vxp.hpp"

namespace gis::vecops {
namespace {

const char* typeWord(ObjectType t) {
  switch (t) {
    case ObjectType::Point: return "point";
    case ObjectType::Line: return "line";
    default: return "polygon";
  }
}

// The error text of a reader without the file name it repeats (the module's message names it).
std::string problem(const std::exception& e) { return e.what(); }

Vector readVectorInput(const ModuleContext& ctx, int n, Role role = Role::Vector) {
  const fs::path file = ctx.input(n, role);
  try {
    return readVector(file);
  } catch (const std::exception& e) {
    ctx.fail(n, "vector", problem(e));
  }
}

Vector readVectorOfType(const ModuleContext& ctx, int n, ObjectType type) {
  Vector v = readVectorInput(ctx, n);
  if (v.doc.objectType != type)
    ctx.fail(n, "vector", std::string("a ") + typeWord(type) + " layer is needed, not a " +
                              typeWord(v.doc.objectType) + " layer");
  return v;
}

// Writes a vector output. `realIds` forces the "real" id type even when every id is whole.
void writeVectorOutput(const ModuleContext& ctx, int n, ObjectType type,
                       const std::vector<Feature>& features, const VectorDoc& frameDoc,
                       const std::string& valueUnits, bool realIds = false) {
  const fs::path file = ctx.output(n, Role::Vector);
  VectorWriteOptions options;
  options.title = ctx.title();
  options.valueUnits = valueUnits.empty() ? std::string("unknown") : valueUnits;
  try {
    writeVector(file, type, features, frameDoc, options);
    if (realIds) {
      const fs::path vdc = docPathFor(file);
      VectorDoc doc = readVectorDoc(vdc);
      if (doc.integerIds) {
        doc.integerIds = false;
        writeVectorDoc(vdc, doc);
      }
    }
  } catch (const std::exception& e) {
    ctx.fail(n, "output vector", problem(e));
  }
}

VectorDoc docFromFrame(const Frame& f) {
  VectorDoc d;
  d.refSystem = f.refSystem;
  d.refUnits = f.refUnits;
  d.unitDist = f.unitDist;
  return d;
}

// The existing raster a burn module writes into ("make it with Initial first" when missing).
fs::path existingRaster(const ModuleContext& ctx, int n) {
  try {
    return ctx.input(n, Role::Raster);
  } catch (const ModuleError& e) {
    throw ModuleError(std::string(e.what()) + "; make it with Initial first");
  }
}

// Vector and raster must share their reference system when both name one.
void requireSameSystem(const ModuleContext& ctx, const VectorDoc& v, int nv, const Frame& r, int nr) {
  if (burnableSystems(v.refSystem, r.refSystem)) return;
  ctx.fail("reference system '" + canonicalRefName(v.refSystem) + "' of " + ctx.param(nv) + " differs from '" +
           canonicalRefName(r.refSystem) + "' of " + ctx.param(nr));
}

// The identifiers beyond kExactWholeLimit of features that mark a cell when burnt. Only those
// features are burnt again, into cells of 0, each with its place among them (from 1) for
// identifier: the marks left name features that reach the raster. One whose every cell a later
// such feature covers is not named (the raster is refused for that later one all the same).
template <class Burn>
std::vector<double> inexactIdsBurnt(const Frame& frame, const std::vector<Feature>& features, Burn burn) {
  std::vector<Feature> beyond;
  for (const Feature& f : features)
    if (beyondExactWholes(f.id)) beyond.push_back(f);
  if (beyond.empty()) return {};
  std::vector<double> ids;
  for (std::size_t k = 0; k < beyond.size(); ++k) {
    ids.push_back(beyond[k].id);
    beyond[k].id = double(k + 1);
  }
  std::vector<float> marks(frame.cellCount(), 0.0f);
  burn(frame, std::span<float>(marks), beyond);
  std::vector<bool> marked(beyond.size(), false);
  for (float m : marks)  // past 2^24 such features a place is not exact: kept within the list
    if (m != 0) marked[std::min(std::size_t(m), beyond.size()) - 1] = true;
  std::vector<double> found;
  std::unordered_set<double> seen;
  for (std::size_t k = 0; k < ids.size(); ++k)
    if (marked[k] && seen.insert(ids[k]).second) found.push_back(ids[k]);
  return found;
}

// The identifiers a refusal names: the first kNamedIds, then how many more, so that a layer of
// thousands of them gives a message of one line.
constexpr std::size_t kNamedIds = 10;
std::string namedIds(const std::vector<double>& ids) {
  std::string list;
  for (std::size_t k = 0; k < std::min(ids.size(), kNamedIds); ++k)
    list += (k ? ", " : "") + base::formatGeneral(ids[k]);
  if (ids.size() > kNamedIds) list += " and " + std::to_string(ids.size() - kNamedIds) + " more";
  return list;
}

// Burns into an existing raster: read, burn, rewrite in place keeping its documentation. When the
// burnt cells are identifiers and the raster is written with whole cells, an identifier beyond
// kExactWholeLimit (as the feature gives it, not as a cell keeps it) stops the run before anything
// is written.
template <class Burn>
void burnInto(const ModuleContext& ctx, int nVector, int nRaster, ObjectType type, Burn burn,
              bool identifiers = true) {
  const Vector v = readVectorOfType(ctx, nVector, type);
  const fs::path file = existingRaster(ctx, nRaster);
  Raster r = ctx.readRaster(nRaster);
  requireSameSystem(ctx, v.doc, nVector, r.frame(), nRaster);
  burn(r.frame(), std::span<float>(r.cells), v.features);
  if (identifiers && std::any_of(v.features.begin(), v.features.end(),
                                 [](const Feature& f) { return beyondExactWholes(f.id); }) &&
      writtenWhole(r.doc.dataType, r.cells)) {
    const std::vector<double> ids = inexactIdsBurnt(r.frame(), v.features, burn);
    if (!ids.empty()) {
      ctx.fail(nRaster, "raster", inexactIdentifiersText() + " (" + namedIds(ids) + ")");
    }
  }
  try {
    rewriteRaster(file, r.doc.dataType, r.cells);
  } catch (const std::exception& e) {
    ctx.fail(nRaster, "raster", problem(e));
  }
}

// --- the modules, with `o` = number of leading parameters Rastervector puts before them ----------

void pointRas(ModuleContext& ctx, int o) {
  ctx.expectCount({o + 2, o + 3});
  PointBurn mode = PointBurn::Identifier;
  if (int(ctx.count()) == o + 3) {
    const long long opt = ctx.whole(o + 3, "option");
    if (opt != 1 && opt != 2) ctx.fail(o + 3, "option", "must be 1 (identifiers) or 2 (counts)");
    mode = PointBurn(opt);
  }
  burnInto(ctx, o + 1, o + 2, ObjectType::Point,
           [&](const Frame& f, std::span<float> cells, const std::vector<Feature>& fs) {
             burnPoints(f, cells, fs, mode);
           },
           mode == PointBurn::Identifier);
}

void lineRas(ModuleContext& ctx, int o) {
  ctx.expectCount({o + 2});
  burnInto(ctx, o + 1, o + 2, ObjectType::Line, burnLines);
}

void polyRas(ModuleContext& ctx, int o) {
  ctx.expectCount({o + 2, o + 3});
  if (int(ctx.count()) == o + 3 && ctx.whole(o + 3, "option") != 1)
    ctx.fail(o + 3, "option", "must be 1 (identifiers)");
  burnInto(ctx, o + 1, o + 2, ObjectType::Polygon, burnPolygons);
}

void pointVec(ModuleContext& ctx, int o) {
  ctx.expectCount({o + 2});
  const Raster r = ctx.readRaster(o + 1);
  writeVectorOutput(ctx, o + 2, ObjectType::Point, pointsFromCells(r.frame(), r.cells),
                    docFromFrame(r.frame()), "identifiers");
}

void polyVec(ModuleContext& ctx, int o) {
  ctx.expectCount({o + 4, o + 5});
  if (ctx.whole(o + 2, "option") != 1) ctx.fail(o + 2, "option", "must be 1");
  const std::string flag = ctx.flag(o + 4, "background flag", {"Y", "N"});
  std::optional<double> background;
  if (flag == "Y") {
    ctx.expectCount({o + 5});
    background = ctx.number(o + 5, "background value");
  } else {
    ctx.expectCount({o + 4});
  }
  const Raster r = ctx.readRaster(o + 1);
  const std::vector<Feature> polys = polygonsFromCells(r.frame(), r.cells, background);
  writeVectorOutput(ctx, o + 3, ObjectType::Polygon, polys, docFromFrame(r.frame()), "identifiers");
}

bool isVxp(const std::string& name) {
  return name.size() >= 4 && base::equalsNoCase(std::string_view(name).substr(name.size() - 4), ".vxp");
}

std::string bareName(const fs::path& p) { return p.stem().string(); }

// Search folders of reference systems named in a line.
RefSearch refSearch(const fs::path& docFolder) {
  const Settings& s = Engine::instance().settings();
  RefSearch where;
  where.georefFolder = s.georefFolder;
  where.docFolder = docFolder;
  where.workingFolder = s.workingFolder;
  for (const auto& r : s.resourceFolders) where.resourceFolders.emplace_back(r);
  return where;
}

struct ResolvedSystem {
  std::string bare;  // as stored in documentation files
  RefSystem system;
  std::optional<fs::path> file;
};

// A system named on a module line, searched beside `docFolder` among the engine's folders; nullopt
// with `why` when it is not named, not found or cannot be read.
std::optional<ResolvedSystem> findSystem(const std::string& given, const fs::path& docFolder, std::string& why) {
  if (given.empty()) {
    why = "no name given";
    return std::nullopt;
  }
  ResolvedSystem r;
  r.bare = canonicalRefName(base::normalizeSeparators(given));
  try {
    const RefSearch where = refSearch(docFolder);
    r.system = resolveRefSystem(base::normalizeSeparators(given), where);
    if (r.bare != "plane") r.file = findRefFile(base::normalizeSeparators(given), where);
  } catch (const std::exception& e) {
    why = problem(e);
    return std::nullopt;
  }
  return r;
}

ResolvedSystem resolveSystem(const ModuleContext& ctx, int n, const fs::path& docFolder) {
  std::string why;
  std::optional<ResolvedSystem> r = findSystem(ctx.param(n), docFolder, why);
  if (!r) ctx.fail(n, "reference system", why);
  return *r;
}

bool sameSystem(const ResolvedSystem& a, const ResolvedSystem& b) {
  if (base::equalsNoCase(a.bare, b.bare)) return true;
  if (a.file && b.file) {
    std::error_code ec;
    return fs::equivalent(*a.file, *b.file, ec);
  }
  return false;
}

// What carries coordinates from one system into the other: the PROJ definitions of both sides
// (none when no transformation is needed), or why there is none: a plane system on one side, or
// the side (1 the first, 2 the second) whose definition PROJ cannot be given.
struct Carrying {
  std::optional<std::pair<std::string, std::string>> proj;
  bool plane = false;
  int failing = 0;
  std::string why;
};

Carrying carrying(const ResolvedSystem& in, const ResolvedSystem& out) {
  Carrying c;
  if (sameSystem(in, out)) return c;
  if (in.system.isPlane() || out.system.isPlane()) {
    c.plane = true;
    c.why = "cannot transform between '" + in.bare + "' and '" + out.bare + "'";
    return c;
  }
  std::pair<std::string, std::string> p;
  for (int side : {1, 2}) {
    const ResolvedSystem& r = side == 1 ? in : out;
    try {
      (side == 1 ? p.first : p.second) = projString(r.system, r.bare);
    } catch (const std::exception& e) {
      c.failing = side;
      c.why = problem(e);
      return c;
    }
  }
  c.proj = p;
  return c;
}

// PROJ definitions of both sides, or nullopt when no transformation is needed.
std::optional<std::pair<std::string, std::string>> projPair(const ModuleContext& ctx, int nIn,
                                                            const ResolvedSystem& in, int nOut,
                                                            const ResolvedSystem& out) {
  Carrying c = carrying(in, out);
  if (c.plane) ctx.fail(c.why);
  if (c.failing) ctx.fail(c.failing == 1 ? nIn : nOut, "reference system", c.why);
  return c.proj;
}

}  // namespace

std::optional<ProjectionRefusal> projectionRefusal(const std::string& from, const std::string& to,
                                                  const fs::path& docFolder) {
  std::string why;
  const std::optional<ResolvedSystem> in = findSystem(from, docFolder, why);
  if (!in) return ProjectionRefusal{ProjectionRefusal::Kind::Unknown, from};
  const std::optional<ResolvedSystem> out = findSystem(to, docFolder, why);
  if (!out) return ProjectionRefusal{ProjectionRefusal::Kind::Unknown, to};
  const Carrying c = carrying(*in, *out);
  if (c.plane) return ProjectionRefusal{ProjectionRefusal::Kind::Plane, in->system.isPlane() ? from : to};
  if (c.failing) return ProjectionRefusal{ProjectionRefusal::Kind::Unknown, c.failing == 1 ? from : to};
  return std::nullopt;
}

// --- modules registered by name -------------------------------------------------------------

void runPointRas(ModuleContext& ctx) { pointRas(ctx, 0); }
void runLineRas(ModuleContext& ctx) { lineRas(ctx, 0); }
void runPolyRas(ModuleContext& ctx) { polyRas(ctx, 0); }
void runPointVec(ModuleContext& ctx) { pointVec(ctx, 0); }
void runPolyVec(ModuleContext& ctx) { polyVec(ctx, 0); }

void runLineVec(ModuleContext& ctx) {
  ctx.expectCount({2});
  const Raster r = ctx.readRaster(1);
  const std::vector<Feature> lines = linesFromCells(r.frame(), r.cells);  // a branch fails naming its cell
  writeVectorOutput(ctx, 2, ObjectType::Line, lines, docFromFrame(r.frame()), "identifiers");
}

void runRastervector(ModuleContext& ctx) {
  if (ctx.count() < 2) ctx.expectCount({4, 5, 7, 8});
  const long long dir = ctx.whole(1, "direction");
  const long long type = ctx.whole(2, "object type");
  if (dir != 1 && dir != 2) ctx.fail(1, "direction", "must be 1 (vector to raster) or 2 (raster to vector)");
  if (type < 1 || type > 3) ctx.fail(2, "object type", "must be 1 (point), 2 (line) or 3 (polygon)");
  if (dir == 1) {
    if (type == 1) pointRas(ctx, 2);
    else if (type == 2) lineRas(ctx, 2);
    else polyRas(ctx, 2);
  } else {
    if (type == 1) pointVec(ctx, 2);
    else if (type == 3) polyVec(ctx, 2);
    else ctx.fail(2, "object type", "raster to line is not available here; use LineVec");
  }
}

void runVctAssign(ModuleContext& ctx) {
  ctx.expectCount({3});
  const Vector v = readVectorInput(ctx, 1);
  const fs::path avl = ctx.input(3, Role::Values);
  std::map<long long, double> values;
  try {
    values = readValues(avl);
  } catch (const std::exception& e) {
    ctx.fail(3, "values", problem(e));
  }
  auto kept = assignIds(v.features, values);
  if (kept.empty())
    ctx.fail("no identifier of '" + ctx.param(1) + "' is listed in '" + ctx.param(3) + "'");
  writeVectorOutput(ctx, 2, v.doc.objectType, kept, v.doc, "unknown");
}

void runXyzIdris(ModuleContext& ctx) {
  if (ctx.count() < 2) ctx.expectCount({4, 5, 7});
  const long long dir = ctx.whole(1, "direction");
  if (ctx.whole(2, "text layout") != 1) ctx.fail(2, "text layout", "must be 1 (x y id)");
  if (dir == 2) {
    ctx.expectCount({4, 5});
    if (ctx.count() == 5 && !ctx.param(5).empty()) ctx.fail(5, "unused", "must be empty");
    const Vector v = readVectorOfType(ctx, 3, ObjectType::Point);
    const fs::path out = ctx.output(4, Role::Other);
    try {
      base::writeTextLines(out, xyzLines(v.features));
    } catch (const std::exception& e) {
      ctx.fail(4, "output text", problem(e));
    }
  } else if (dir == 1) {
    ctx.expectCount({7});
    const fs::path in = ctx.input(3, Role::Other);
    std::vector<std::string> lines;
    try {
      lines = base::readTextLines(in);
    } catch (const std::exception& e) {
      ctx.fail(3, "point text", problem(e));
    }
    auto points = parseXyzLines(lines, ctx.param(3));
    VectorDoc doc;
    doc.refSystem = canonicalRefName(base::normalizeSeparators(ctx.docText(5, "reference system")));
    if (doc.refSystem.empty()) ctx.fail(5, "reference system", "no name given");
    doc.refUnits = ctx.docText(6, "reference units");
    if (doc.refUnits.empty()) ctx.fail(6, "reference units", "no units given");
    doc.unitDist = ctx.number(7, "unit distance");
    if (!(doc.unitDist > 0)) ctx.fail(7, "unit distance", "must be greater than 0");
    writeVectorOutput(ctx, 4, ObjectType::Point, points, doc, "identifiers");
  } else {
    ctx.fail(1, "direction", "must be 1 (text to vector) or 2 (vector to text)");
  }
}

void runConvert(ModuleContext& ctx) {
  if (algebra::isRasterConvert(ctx)) return algebra::runConvertRaster(ctx);
  ctx.expectCount({6});
  int in = 1, out = 2;
  if (ctx.param(1) == "2") {
    in = 2;
    out = 3;
  } else {
    ctx.flag(3, "kind", {"V"});
  }
  const long long a = ctx.whole(4, "data type");
  if (a != 1 && a != 2) ctx.fail(4, "data type", "must be 1 (integer) or 2 (real)");
  const long long b = ctx.whole(5, "file type");
  if (b != 1 && b != 2) ctx.fail(5, "file type", "must be 1 (text) or 2 (binary)");
  if (ctx.whole(6, "option") != 2) ctx.fail(6, "option", "must be 2");
  const bool integer = a == 1;

  if (b == 2 && isVxp(ctx.param(in))) {  // import of an export text
    const fs::path file = ctx.input(in, Role::Other);
    VxpLayer layer;
    try {
      layer = readVxp(file);
    } catch (const std::exception& e) {
      ctx.fail(in, "export text", problem(e));
    }
    if (integer) roundIds(layer.features);
    VectorDoc doc;
    doc.refSystem = layer.refSystem;
    doc.refUnits = layer.refUnits;
    doc.unitDist = layer.unitDist;
    writeVectorOutput(ctx, out, layer.type, layer.features, doc, "unknown", !integer);
    return;
  }
  Vector v = readVectorInput(ctx, in);
  if (integer) roundIds(v.features);
  if (b == 2) {  // copy with integer or real ids
    writeVectorOutput(ctx, out, v.doc.objectType, v.features, v.doc, v.doc.valueUnits, !integer);
    return;
  }
  VxpLayer layer;
  layer.name = bareName(ctx.input(in, Role::Vector));
  layer.type = v.doc.objectType;
  layer.refSystem = v.doc.refSystem;
  layer.refUnits = v.doc.refUnits;
  layer.unitDist = v.doc.unitDist;
  layer.integerIds = integer;
  layer.features = std::move(v.features);
  const fs::path file = ctx.output(out, Role::Other);
  try {
    writeVxp(file, layer);
  } catch (const std::exception& e) {
    ctx.fail(out, "export text", problem(e));
  }
}

void runProject(ModuleContext& ctx) {
  if (ctx.count() < 1) ctx.expectCount({5, 13});
  const long long kind = ctx.whole(1, "kind");
  if (kind == 2) {
    ctx.expectCount({5});
    const fs::path inFile = ctx.input(2, Role::Vector);
    const Vector v = readVectorInput(ctx, 2);
    const ResolvedSystem from = resolveSystem(ctx, 3, inFile.parent_path());
    const ResolvedSystem to = resolveSystem(ctx, 5, inFile.parent_path());
    std::vector<Feature> features = v.features;
    if (auto p = projPair(ctx, 3, from, 5, to)) features = transformFeatures(features, p->first, p->second);
    VectorDoc doc = v.doc;
    doc.refSystem = to.bare;
    doc.refUnits = to.system.isPlane() ? v.doc.refUnits : to.system.units;
    doc.unitDist = 1;
    writeVectorOutput(ctx, 4, v.doc.objectType, features, doc, v.doc.valueUnits);
  } else if (kind == 1) {
    ctx.expectCount({13});
    const fs::path inFile = ctx.input(2, Role::Raster);
    const Raster r = ctx.readRaster(2);
    const ResolvedSystem from = resolveSystem(ctx, 3, inFile.parent_path());
    const ResolvedSystem to = resolveSystem(ctx, 5, inFile.parent_path());
    Frame f;
    f.minX = ctx.number(6, "min X");
    f.maxX = ctx.number(7, "max X");
    f.minY = ctx.number(8, "min Y");
    f.maxY = ctx.number(9, "max Y");
    if (!(f.minX < f.maxX)) ctx.fail(7, "max X", "must be greater than min X");
    if (!(f.minY < f.maxY)) ctx.fail(9, "max Y", "must be greater than min Y");
    const long long cols = ctx.whole(10, "columns"), rows = ctx.whole(11, "rows");
    if (cols < 1 || cols > 1000000) ctx.fail(10, "columns", "must be a whole number from 1 to 1000000");
    if (rows < 1 || rows > 1000000) ctx.fail(11, "rows", "must be a whole number from 1 to 1000000");
    f.cols = int(cols);
    f.rows = int(rows);
    ctx.requireFrame(f);
    if (ctx.whole(12, "resampling") != 0) ctx.fail(12, "resampling", "must be 0 (nearest neighbour)");
    if (ctx.whole(13, "option") != 1) ctx.fail(13, "option", "must be 1");
    f.refSystem = to.bare;
    f.refUnits = to.system.isPlane() ? r.frame().refUnits : to.system.units;
    f.unitDist = 1;
    std::vector<float> cells;
    if (auto p = projPair(ctx, 3, from, 5, to)) {
      cells = resampleNearest(r.frame(), r.cells, p->first, f, p->second);
    } else {
      // One system: the same nearest-cell rule without a transformation.
      cells.assign(f.cellCount(), 0.0f);
      for (int row = 0; row < f.rows; ++row)
        for (int c = 0; c < f.cols; ++c)
          if (auto cell = cellOf(r.frame(), f.centreX(c), f.centreY(row)))
            cells[std::size_t(row) * f.cols + c] = r.at(cell->first, cell->second);
    }
    ctx.writeRaster(4, f, r.doc.dataType, cells, r.doc.valueUnits);
  } else {
    ctx.fail(1, "kind", "must be 1 (raster) or 2 (vector)");
  }
}

void runProfile(ModuleContext& ctx) {
  ctx.expectCount({5});
  if (ctx.whole(1, "option") != 1) ctx.fail(1, "option", "must be 1");
  ctx.flag(4, "flag", {"Y"});
  const Vector v = readVectorInput(ctx, 2);
  if (v.doc.objectType != ObjectType::Line || v.features.empty())
    ctx.fail(2, "vector", "no line feature");
  const Raster r = ctx.readRaster(3);
  auto samples = profileAlong(v.features.front().parts.at(0), r.frame(), r.cells, ctx.param(3));
  const fs::path out = ctx.output(5, Role::Other);
  try {
    base::writeTextLines(out, profileText(samples, ctx.param(2), ctx.param(3), v.features.front().id));
  } catch (const std::exception& e) {
    ctx.fail(5, "output profile", problem(e));
  }
}

}  // namespace gis::vecops
