// LayerCheck::pointsWithin: the points a command starts from lie inside the limit it works within.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>

#include "gisattr/agreement.hpp"
#include "gisattr/agreement_layers.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/modules/vector/vector_ops.hpp"
#include "platform/gis/vector.hpp"

namespace gisattr {

using namespace layers;

namespace {

namespace fs = std::filesystem;

// Rows of a polygon limit burnt at a time: the points' rows are burnt, not the whole grid.
constexpr int kBandRows = 256;

// "del límite de cuenca /w/zona1.rst": the layer after "de".
std::string ofLayer(const Layer& l) { return ofWhat(l.what) + (l.file.empty() ? "" : " " + l.file); }

// A cell the mask takes as outside the limit: the reclassification of [0, 1) to 0.
bool outside(float value) { return value >= 0 && value < 1; }

// The limit's cells on the grid, row after row: a raster limit read in order (never back), a
// polygon limit burnt a band of rows at a time. A polygon limit's cell that no polygon marks reads
// as NaN here (0 in the burnt raster).
class LimitRows {
 public:
  LimitRows(const gis::Frame& grid, std::unique_ptr<gis::RasterBlocks> raster)
      : grid_(grid), raster_(std::move(raster)) {}
  LimitRows(const gis::Frame& grid, std::vector<gis::Feature> polygons)
      : grid_(grid), polygons_(std::move(polygons)) {}

  // The cell (c, r), r never below an earlier call's.
  float at(int c, int r) {
    const std::size_t cols = std::size_t(grid_.cols);
    if (r < first_ || r >= first_ + held_) {
      if (raster_) {
        std::size_t skip = std::size_t(r - (first_ + held_)) * cols;
        while (skip > 0) {
          const std::size_t n = raster_->next(std::min<std::size_t>(skip, std::size_t(1) << 20)).size();
          if (n == 0) throw gis::FormatError("short raster");
          skip -= n;
        }
        const auto row = raster_->next(cols);
        if (row.size() != cols) throw gis::FormatError("short raster");
        cells_.assign(row.begin(), row.end());
        held_ = 1;
      } else {
        held_ = std::min(kBandRows, grid_.rows - r);
        cells_.assign(std::size_t(held_) * cols, NAN);
        gis::vecops::burnPolygonRows(grid_, r, cells_, polygons_);
      }
      first_ = r;
    }
    return cells_[std::size_t(r - first_) * cols + std::size_t(c)];
  }

 private:
  gis::Frame grid_;
  std::unique_ptr<gis::RasterBlocks> raster_;
  std::vector<gis::Feature> polygons_;
  int first_ = 0, held_ = 0;
  std::vector<float> cells_;
};

// A point found outside, as the message names it.
struct Outside {
  double id;
  double x, y;
  float value;  // the limit's cell; NaN: no polygon marks it
};

std::string pointsOutside(const Layer& points, const Layer& limit, const Layer& grid, const std::string& consequence,
                          const std::string& remedy) {
  const auto pointsFile = located(points);
  const auto limitFile = located(limit);
  const auto frame = gridOf(grid);
  if (!pointsFile || !limitFile || !frame) return {};

  // The limit as the basin mask takes it.
  std::optional<LimitRows> rows;
  const bool polygonLimit = isVector(*limitFile);
  if (polygonLimit) {
    gis::Vector v = gis::readVector(*limitFile);
    if (!v.features.empty() && v.doc.objectType != gis::ObjectType::Polygon) {
      std::string name = limit.what + " " + limit.file;
      name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
      return name + " es una capa de " +
             (v.doc.objectType == gis::ObjectType::Point ? "puntos" : "líneas") +
             ", y el límite se marca en la rejilla por sus polígonos: no marcaría ninguna celda. Elija una capa de "
             "polígonos.";
    }
    if (!gis::vecops::burnableSystems(v.doc.refSystem, frame->refSystem)) return {};
    rows.emplace(*frame, std::move(v.features));
  } else {
    auto blocks = std::make_unique<gis::RasterBlocks>(*limitFile);
    if (!blocks->doc().frame.sameGrid(*frame)) return {};
    // A limit whose every cell is inside needs no cell read.
    if (!(blocks->doc().minValue < 1 && blocks->doc().maxValue >= 0)) return {};
    rows.emplace(*frame, std::move(blocks));
  }

  std::vector<Outside> out;
  if (isVector(*pointsFile)) {
    const gis::Vector v = gis::readVector(*pointsFile);
    if (v.doc.objectType != gis::ObjectType::Point) return {};
    if (!gis::vecops::burnableSystems(v.doc.refSystem, frame->refSystem)) return {};
    struct Found {
      int c, r;
      std::size_t feature;
      gis::Point2 p;
    };
    std::vector<Found> found;
    for (std::size_t i = 0; i < v.features.size(); ++i)
      for (const auto& part : v.features[i].parts)
        for (const gis::Point2& p : part)
          if (const auto cell = gis::vecops::cellOf(*frame, p.x, p.y))
            found.push_back({cell->first, cell->second, i, p});
    // Read in the order of rows; named in the layer's order.
    std::vector<std::size_t> order(found.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return found[a].r < found[b].r; });
    std::vector<std::optional<float>> value(found.size());
    for (std::size_t k : order)
      if (const float cell = rows->at(found[k].c, found[k].r); outside(gis::keptCellValue(cell))) value[k] = cell;
    for (std::size_t k = 0; k < found.size(); ++k)
      if (value[k]) out.push_back({v.features[found[k].feature].id, found[k].p.x, found[k].p.y, *value[k]});
  } else {
    gis::RasterBlocks station(*pointsFile);
    if (!station.doc().frame.sameGrid(*frame)) return {};
    if (station.doc().minValue == 0 && station.doc().maxValue == 0) return {};
    const std::size_t cols = std::size_t(frame->cols);
    for (int r = 0; r < frame->rows; ++r) {
      const auto row = station.next(cols);
      if (row.size() != cols) return {};
      for (std::size_t c = 0; c < cols; ++c) {
        const float id = gis::keptCellValue(row[c]);
        if (id == 0) continue;
        if (const float cell = rows->at(int(c), r); outside(gis::keptCellValue(cell)))
          out.push_back({id, frame->centreX(int(c)), frame->centreY(r), cell});
      }
    }
  }
  if (out.empty()) return {};

  std::vector<std::string> ids;
  for (const Outside& o : out)
    if (std::find(ids.begin(), ids.end(), num(o.id)) == ids.end()) ids.push_back(num(o.id));
  const std::string end =
      consequence + ". " + (remedy.empty() ? "Elija puntos dentro del límite, o un límite que los contenga." : remedy);
  if (ids.size() > 1)
    return "Los puntos " + base::spanishList(ids, kListed) + " " + ofLayer(points) + " quedan fuera " +
           ofLayer(limit) + ": " + end;
  const Outside& o = out.front();
  const std::string why = !polygonLimit       ? "su celda vale " + num(gis::keptCellValue(o.value)) + " en el límite"
                          : std::isnan(o.value) ? "ningún polígono cubre el centro de su celda"
                                                : "el polígono que cubre el centro de su celda tiene el identificador " +
                                                      num(gis::keptCellValue(o.value));
  return "El punto " + ids.front() + " " + ofLayer(points) + " (" + num(o.x) + ", " + num(o.y) + ") queda fuera " +
         ofLayer(limit) + " (" + why + "): " + end;
}

}  // namespace

LayerCheck& LayerCheck::pointsWithin(const Layer& points, const Layer& limit, const Layer& grid,
                                     const std::string& consequence, const std::string& remedy) {
  if (!problem_.empty()) return *this;
  try {
    problem_ = pointsOutside(points, limit, grid, consequence, remedy);
  } catch (const gis::FormatError&) {
    // A file that cannot be read: the run says so.
  }
  return *this;
}

}  // namespace gisattr
