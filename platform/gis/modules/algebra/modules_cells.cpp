// Overlay, Scalar, Transform, Reclass and the raster forms of Convert.
#include <cmath>
#include <stdexcept>

#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/modules/algebra/algebra.hpp"
#include "platform/gis/modules/algebra/modules.hpp"

namespace gis::algebra {

namespace {

bool isIntegerType(DataType t) { return t == DataType::Byte || t == DataType::Integer; }

bool samePath(const fs::path& a, const fs::path& b) {
  if (a == b) return true;  // a raster held in memory has no file to compare
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

}  // namespace

void runOverlay(ModuleContext& ctx) {
  ctx.expectCount({4});
  const long long op = ctx.whole(1, "operation");
  if (!overlayOpValid(op)) ctx.fail(1, "operation", "operation must be 1, 2, 3, 4, 41, 42, 6 or 7");
  Raster a = ctx.readRaster(2);
  const bool integer = isIntegerType(a.doc.dataType);
  bool bothInteger = integer;
  if (samePath(ctx.input(2, Role::Raster), ctx.input(3, Role::Raster))) {
    // One raster with itself: no second copy; the element-wise loop reads both before writing.
    overlay(a.cells, a.cells, int(op));
  } else {
    const std::shared_ptr<const Raster> b = ctx.readRasterShared(3);
    ctx.requireSameGrid(a.frame(), 2, b->frame(), 3);
    bothInteger = integer && isIntegerType(b->doc.dataType);
    overlay(a.cells, b->cells, int(op));
  }
  const DataType type = bothInteger && overlayKeepsInteger(op) ? DataType::Integer : DataType::Real;
  ctx.writeRaster(4, a.frame(), type, std::move(a.cells), a.doc.valueUnits);
}

void runScalar(ModuleContext& ctx) {
  ctx.expectCount({4});
  const long long op = ctx.whole(3, "operation");
  if (!scalarOpValid(op)) ctx.fail(3, "operation", "operation must be 1, 2, 3, 4 or 5");
  const double value = ctx.number(4, "value");
  if (op == 4 && value == 0) ctx.fail(4, "value", "division by zero");
  Raster r = ctx.readRaster(1);
  scalar(r.cells, int(op), value);
  ctx.writeRaster(2, r.frame(), DataType::Real, std::move(r.cells), r.doc.valueUnits);
}

void runTransform(ModuleContext& ctx) {
  ctx.expectCount({3});
  const long long op = ctx.whole(3, "operation");
  if (!transformOpValid(op))
    ctx.fail(3, "operation", "operation must be 1, 3, 5, 6, 7, 8, 9, 11 or 13");
  Raster r = ctx.readRaster(1);
  transform(r.cells, int(op));
  ctx.writeRaster(2, r.frame(), DataType::Real, std::move(r.cells), r.doc.valueUnits);
}

namespace {

// Class file lines "new from to"; a line whose first number is -9999 ends the list, as does the
// end of the file; empty lines are skipped.
std::vector<ReclassClass> readClassFile(const ModuleContext& ctx, int n) {
  const fs::path file = ctx.input(n, Role::ClassFile);
  std::vector<std::string> lines;
  try {
    lines = base::readTextLines(file);
  } catch (const std::exception& e) {
    ctx.fail(n, "class file", e.what());
  }
  std::vector<ReclassClass> classes;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::vector<double> numbers;
    std::size_t pos = 0;
    const std::string& line = lines[i];
    bool bad = false;
    while (pos < line.size()) {
      const std::size_t b = line.find_first_not_of(" \t", pos);
      if (b == std::string::npos) break;
      const std::size_t e = std::min(line.find_first_of(" \t", b), line.size());
      auto v = base::parseNumber(std::string_view(line).substr(b, e - b));
      if (!v) bad = true;
      else numbers.push_back(*v);
      pos = e;
    }
    if (numbers.empty() && !bad) continue;
    if (!bad && numbers[0] == -9999) break;
    if (bad || numbers.size() != 3)
      ctx.fail(n, "class file",
               "line " + std::to_string(i + 1) + " '" + line + "' is not three numbers \"new from to\"");
    classes.push_back({numbers[0], numbers[1], numbers[2]});
  }
  return classes;
}

}  // namespace

void runReclass(ModuleContext& ctx) {
  if (ctx.count() < 5) ctx.fail(std::to_string(ctx.count()) + " parameters, expected at least 6");
  ctx.flag(1, "input kind", {"I"});
  const long long mode = ctx.whole(4, "class source");
  if (mode != 2 && mode != 3) ctx.fail(4, "class source", "must be 2 (classes in the line) or 3 (class file)");
  std::vector<ReclassClass> classes;
  int flagAt = 0;
  if (mode == 3) {
    ctx.expectCount({6});
    classes = readClassFile(ctx, 5);
    flagAt = 6;
  } else {
    // Triples from parameter 5 until one whose first number is -9999; a -9999 in a from or to
    // position is an ordinary bound. Exactly the flag follows the terminator.
    int n = 5;
    const int count = int(ctx.count());
    for (;;) {
      if (n > count) ctx.fail("classes end without the -9999 terminator");
      const double first = ctx.number(n, "new value");
      if (first == -9999) break;
      if (n + 2 > count)
        ctx.fail(n, "new value", "class cut short (a class needs new value, from and to) or the -9999 terminator missing");
      classes.push_back({first, ctx.number(n + 1, "from"), ctx.number(n + 2, "to")});
      n += 3;
    }
    flagAt = n + 1;
    if (flagAt > count) ctx.fail("no output type flag after the -9999 terminator");
    if (flagAt < count)
      ctx.fail(flagAt + 1, "extra parameter", "only the output type flag may follow the -9999 terminator");
  }
  const long long outType = ctx.whole(flagAt, "output type");
  if (outType != 1 && outType != 2) ctx.fail(flagAt, "output type", "must be 1 (integer) or 2 (real)");
  Raster r = ctx.readRaster(2);
  reclass(r.cells, classes, !isIntegerType(r.doc.dataType));
  ctx.writeRaster(3, r.frame(), outType == 1 ? DataType::Integer : DataType::Real, std::move(r.cells),
                  r.doc.valueUnits);
}

bool isRasterConvert(const ModuleContext& ctx) {
  if (ctx.count() < 3) return false;
  if (ctx.param(1) == "1") return true;
  if (ctx.param(1) == "2") return false;
  return base::equalsNoCase(ctx.param(3), "I");
}

void runConvertRaster(ModuleContext& ctx) {
  ctx.expectCount({6});
  int in = 1, out = 2;
  if (ctx.param(1) == "1") {
    in = 2;
    out = 3;
  } else {
    ctx.flag(3, "kind", {"I"});
  }
  const long long type = ctx.whole(4, "data type");
  if (type != 1 && type != 2) ctx.fail(4, "data type", "must be 1 (integer) or 2 (real)");
  const long long fileType = ctx.whole(5, "file type");
  if (fileType != 1 && fileType != 2) ctx.fail(5, "file type", "must be 1 (text) or 2 (binary)");
  if (ctx.whole(6, "option") != 2) ctx.fail(6, "option", "must be 2");
  Raster r = ctx.readRaster(in);
  if (type == 1) roundHalfEven(r.cells);
  const DataType requested = type == 1 ? DataType::Integer : DataType::Real;
  if (fileType == 2) {
    ctx.writeRaster(out, r.frame(), requested, std::move(r.cells), r.doc.valueUnits);
    return;
  }
  const fs::path file = ctx.output(out, Role::Raster);
  WriteOptions options;
  options.title = ctx.title();
  options.valueUnits = r.doc.valueUnits.empty() ? std::string("unknown") : r.doc.valueUnits;
  options.ascii = true;
  try {
    writeRaster(file, r.frame(), requested, r.cells, options);
  } catch (const FormatError& e) {
    ctx.fail(out, "output raster", e.what());
  }
}

}  // namespace gis::algebra
