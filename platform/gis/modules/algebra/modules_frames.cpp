// Initial, Window, Expand, Pixel_location, Stretch, SstIdris and Metaupdte.
#include <cmath>

#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/doclines.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/modules/algebra/algebra.hpp"
#include "platform/gis/modules/algebra/modules.hpp"
#include "platform/gis/rgf.hpp"

namespace gis::algebra {

namespace {

// The documentation of an input raster, without reading its cells (its data file is checked).
RasterDoc readDoc(const ModuleContext& ctx, int n) {
  const fs::path file = ctx.input(n, Role::Raster);
  try {
    return readRasterFrame(file);
  } catch (const FormatError& e) {
    ctx.fail(n, "raster", e.what());
  }
}

// "<G>utm-14n" -> "utm-14n", "latlong.ref" -> "latlong".
std::string bareRefName(const std::string& given) {
  std::string s = base::normalizeSeparators(given);
  if (auto slash = s.rfind('/'); slash != std::string::npos) s.erase(0, slash + 1);
  if (s.size() > 4 && base::equalsNoCase(std::string_view(s).substr(s.size() - 4), ".ref"))
    s.resize(s.size() - 4);
  return s;
}

int positiveCount(const ModuleContext& ctx, int n, const char* role) {
  const long long v = ctx.whole(n, role);
  if (v < 1 || v > 1000000) ctx.fail(n, role, "must be a whole number from 1 to 1000000");
  return int(v);
}

// Frame bounds from four parameters minX, maxX, minY, maxY.
void readBounds(const ModuleContext& ctx, int n, Frame& f) {
  f.minX = ctx.number(n, "min X");
  f.maxX = ctx.number(n + 1, "max X");
  f.minY = ctx.number(n + 2, "min Y");
  f.maxY = ctx.number(n + 3, "max Y");
  if (!(f.minX < f.maxX)) ctx.fail(n + 1, "max X", "must be greater than min X");
  if (!(f.minY < f.maxY)) ctx.fail(n + 3, "max Y", "must be greater than min Y");
}

}  // namespace

void runInitial(ModuleContext& ctx) {
  ctx.expectCount({6, 7, 15});
  const long long type = ctx.whole(2, "data type");
  if (type < 1 || type > 3) ctx.fail(2, "data type", "data type must be 1, 2 or 3");
  if (ctx.whole(3, "file type") != 1) ctx.fail(3, "file type", "must be 1 (binary)");
  const double value = ctx.number(4, "initial value");
  const long long how = ctx.whole(5, "frame source");
  Frame f;
  std::string units;
  if (how == 1) {
    ctx.expectCount({6, 7});
    f = readDoc(ctx, 6).frame;
    units = ctx.count() == 7 && !ctx.param(7).empty() ? ctx.docText(7, "value units") : "unspecified";
  } else if (how == 2) {
    ctx.expectCount({15});
    f.cols = positiveCount(ctx, 6, "columns");
    f.rows = positiveCount(ctx, 7, "rows");
    f.refSystem = bareRefName(ctx.docText(8, "reference system"));
    if (f.refSystem.empty()) ctx.fail(8, "reference system", "no name given");
    f.refUnits = ctx.docText(9, "reference units");
    readBounds(ctx, 10, f);
    f.unitDist = ctx.number(14, "unit distance");
    if (!(f.unitDist > 0)) ctx.fail(14, "unit distance", "must be greater than 0");
    units = ctx.docText(15, "value units");
  } else {
    ctx.fail(5, "frame source", "must be 1 (copy a raster's frame) or 2 (frame in the line)");
  }
  ctx.requireFrame(f);
  std::vector<float> cells(f.cellCount(), static_cast<float>(value));
  ctx.writeRaster(1, f, type == 1 ? DataType::Integer : DataType::Real, std::move(cells), units);
}

void runWindow(ModuleContext& ctx) {
  ctx.expectCount({4, 8});
  const long long how = ctx.whole(3, "window kind");
  if (how == 2) {
    ctx.expectCount({8});
    const double x0 = ctx.number(4, "upper-left X"), y1 = ctx.number(5, "upper-left Y");
    const double x1 = ctx.number(6, "lower-right X"), y0 = ctx.number(7, "lower-right Y");
    if (ctx.whole(8, "option") != 0) ctx.fail(8, "option", "must be 0");
    const Raster r = ctx.readRaster(1);
    const auto range = windowByCoordinates(r.frame(), x0, y1, x1, y0);
    if (!range)
      ctx.fail("rectangle " + ctx.param(4) + " " + ctx.param(5) + " " + ctx.param(6) + " " +
               ctx.param(7) + " lies outside '" + ctx.param(1) + "'");
    const auto cells = cutCells(r.cells, r.frame(), *range);
    ctx.writeRaster(2, cutFrame(r.frame(), *range), r.doc.dataType, std::move(cells), r.doc.valueUnits);
  } else if (how == 3) {
    ctx.expectCount({4});
    const Frame target = readDoc(ctx, 4).frame;
    const Raster r = ctx.readRaster(1);
    const auto cells = resampleToFrame(r.cells, r.frame(), target);
    ctx.writeRaster(2, target, r.doc.dataType, std::move(cells), r.doc.valueUnits);
  } else {
    ctx.fail(3, "window kind", "must be 2 (coordinates) or 3 (template raster)");
  }
}

void runExpand(ModuleContext& ctx) {
  ctx.expectCount({3});
  const long long factor = ctx.whole(3, "factor");
  if (factor < 1) ctx.fail(3, "factor", "factor must be at least 1");
  const Raster r = ctx.readRaster(1);
  const Frame& f = r.frame();
  if (double(f.cellCount()) * double(factor) * double(factor) > double(kMaxRasterCells))
    ctx.fail(3, "factor", "the expanded raster would have more than " + std::to_string(kMaxRasterCells) + " cells");
  Frame out = f;
  out.cols = f.cols * int(factor);
  out.rows = f.rows * int(factor);
  const auto cells = expand(r.cells, f.cols, f.rows, int(factor));
  ctx.writeRaster(2, out, r.doc.dataType, std::move(cells), r.doc.valueUnits);
}

void runPixelLocation(ModuleContext& ctx) {
  if (ctx.count() < 2) ctx.expectCount({3, 4});
  const long long which = ctx.whole(2, "coordinates");
  if (which < 1 || which > 3) ctx.fail(2, "coordinates", "must be 1 (X and Y), 2 (X) or 3 (Y)");
  ctx.expectCount({which == 1 ? 4 : 3});
  const RasterDoc doc = readDoc(ctx, 1);
  const Frame& f = doc.frame;
  // The values are coordinates: their units are the frame's.
  if (which == 1 || which == 2) ctx.writeRaster(3, f, DataType::Real, cellCentresX(f), f.refUnits);
  if (which == 1) ctx.writeRaster(4, f, DataType::Real, cellCentresY(f), f.refUnits);
  if (which == 3) ctx.writeRaster(3, f, DataType::Real, cellCentresY(f), f.refUnits);
}

void runStretch(ModuleContext& ctx) {
  ctx.expectCount({8});
  if (ctx.whole(3, "stretch kind") != 3) ctx.fail(3, "stretch kind", "must be 3 (linear with saturation)");
  if (ctx.whole(4, "option") != 1) ctx.fail(4, "option", "must be 1");
  const double saturation = ctx.number(5, "saturation");
  if (!(saturation >= 0 && saturation < 50)) ctx.fail(5, "saturation", "must be from 0 to less than 50 percent");
  ctx.flag(6, "exclude zero", {"N"});
  const double lo = ctx.number(7, "output minimum"), hi = ctx.number(8, "output maximum");
  if (!(lo >= 0 && lo <= 255 && lo == std::floor(lo))) ctx.fail(7, "output minimum", "must be a whole number from 0 to 255");
  if (!(hi >= 0 && hi <= 255 && hi == std::floor(hi))) ctx.fail(8, "output maximum", "must be a whole number from 0 to 255");
  if (!(lo < hi)) ctx.fail(8, "output maximum", "must be greater than the output minimum");
  const Raster r = ctx.readRaster(1);
  ctx.writeRaster(2, r.frame(), DataType::Byte, stretch(r.cells, saturation, lo, hi), r.doc.valueUnits);
}

void runSstIdris(ModuleContext& ctx) {
  ctx.expectCount({12});
  if (ctx.whole(3, "data type") != 1) ctx.fail(3, "data type", "must be 1 (integer)");
  Frame f;
  f.rows = positiveCount(ctx, 4, "rows");
  f.cols = positiveCount(ctx, 5, "columns");
  f.refSystem = bareRefName(ctx.docText(6, "reference system"));
  f.refUnits = ctx.docText(7, "reference units");
  f.unitDist = ctx.number(8, "unit distance");
  if (!(f.unitDist > 0)) ctx.fail(8, "unit distance", "must be greater than 0");
  readBounds(ctx, 9, f);
  ctx.requireFrame(f);
  const fs::path text = ctx.input(1, Role::Other);
  std::vector<std::string> lines;
  try {
    lines = base::readTextLines(text);
  } catch (const std::exception& e) {
    ctx.fail(1, "text", e.what());
  }
  std::vector<float> cells;
  cells.reserve(f.cellCount());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    std::size_t pos = 0;
    while (pos < line.size()) {
      const std::size_t b = line.find_first_not_of(" \t", pos);
      if (b == std::string::npos) break;
      const std::size_t e = std::min(line.find_first_of(" \t", b), line.size());
      const auto v = base::parseNumber(std::string_view(line).substr(b, e - b));
      if (!v) ctx.fail(1, "text", "line " + std::to_string(i + 1) + " '" + line + "' is not a number");
      cells.push_back(static_cast<float>(*v));
      pos = e;
    }
  }
  if (cells.size() != f.cellCount())
    ctx.fail("'" + ctx.param(1) + "' holds " + std::to_string(cells.size()) + " values, " +
             std::to_string(f.cellCount()) + " expected");
  ctx.writeRaster(2, f, DataType::Integer, cells);
}

void runMetaupdte(ModuleContext& ctx) {
  ctx.expectCount({4});
  if (ctx.whole(1, "input kind") != 1) ctx.fail(1, "input kind", "must be 1 (raster group)");
  const long long field = ctx.whole(3, "field");
  const std::string& text = ctx.param(4);
  const char* label = nullptr;
  if (field == 21) {
    ctx.number(4, "flag value");
    label = "flag value";
  } else if (field == 22) {
    if (!base::equalsNoCase(text, "none") && !base::equalsNoCase(text, "background") &&
        !base::equalsNoCase(text, "missing data"))
      ctx.fail(4, "flag definition", "must be none, background or missing data");
    label = "flag def'n";
  } else {
    ctx.fail(3, "field", "must be 21 (flag value) or 22 (flag definition)");
  }
  const fs::path rgf = ctx.input(2, Role::Group);
  std::vector<fs::path> members;
  try {
    members = readGroup(rgf, ctx.searchFolders());
  } catch (const FormatError& e) {
    ctx.fail(2, "raster group", e.what());
  }
  // Every member is checked before any is changed, so a bad member leaves the group untouched.
  std::vector<DocLines> docs;
  for (const fs::path& rst : members) {
    try {
      DocLines d = DocLines::read(docPathFor(rst));
      if (d.find(label) == DocLines::npos) {
        // An .rdc without the line gets it before "legend cats" (or at the end).
        const std::size_t at = d.find("legend cats");
        d.insert(at, docLine(label, text));
      } else {
        d.set(label, text);
      }
      docs.push_back(std::move(d));
    } catch (const FormatError& e) {
      ctx.fail(2, "raster group", e.what());
    }
  }
  for (const DocLines& d : docs) {
    try {
      d.write(d.file());
    } catch (const FormatError& e) {
      ctx.fail(2, "raster group", e.what());
    }
  }
}

}  // namespace gis::algebra
