// Feature-level work of VctAssign, XYZIDRIS and Profile.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/base/numtext.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/modules/vector/vector_ops.hpp"

namespace gis::vecops {

std::vector<Feature> assignIds(const std::vector<Feature>& features,
                               const std::map<long long, double>& values) {
  std::vector<Feature> out;
  for (const Feature& f : features) {
    if (!(std::abs(f.id) < 9.2e18) || f.id != std::floor(f.id)) continue;
    auto it = values.find((long long)f.id);
    if (it == values.end()) continue;
    out.push_back(f);
    out.back().id = it->second;
  }
  return out;
}

Extent extentOf(const std::vector<Feature>& features) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  Extent e{inf, -inf, inf, -inf};
  bool any = false;
  for (const Feature& f : features)
    for (const auto& part : f.parts)
      for (const Point2& p : part) {
        e.minX = std::min(e.minX, p.x);
        e.maxX = std::max(e.maxX, p.x);
        e.minY = std::min(e.minY, p.y);
        e.maxY = std::max(e.maxY, p.y);
        any = true;
      }
  return any ? e : Extent{};
}

void roundIds(std::vector<Feature>& features) {
  for (Feature& f : features) f.id = std::nearbyint(f.id);  // half to even in the default mode
}

std::vector<std::string> xyzLines(const std::vector<Feature>& points) {
  std::vector<std::string> lines;
  lines.reserve(points.size());
  for (const Feature& f : points) {
    if (f.parts.empty() || f.parts.front().empty()) continue;
    const Point2& p = f.parts.front().front();
    lines.push_back(base::formatGeneral(p.x) + " " + base::formatGeneral(p.y) + " " +
                    base::formatGeneral(std::nearbyint(f.id)));
  }
  return lines;
}

std::vector<Feature> parseXyzLines(const std::vector<std::string>& lines, const std::string& file) {
  std::vector<Feature> out;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size() && words.size() < 3) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
      std::size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
      if (j > i) words.emplace_back(line.data() + i, j - i);
      i = j;
    }
    if (words.empty()) continue;
    auto fail = [&](const std::string& problem) {
      throw ModuleError("XYZIDRIS: '" + file + "' line " + std::to_string(n + 1) + ": " + problem);
    };
    if (words.size() < 3) fail("x, y and identifier expected");
    auto x = base::parseNumber(words[0]);
    auto y = base::parseNumber(words[1]);
    if (!x || !y) fail("coordinate '" + std::string(!x ? words[0] : words[1]) + "' is not a number");
    auto id = base::parseWhole(words[2]);
    if (!id) fail("identifier '" + std::string(words[2]) + "' is not a whole number");
    out.push_back(Feature{double(*id), {{Point2{*x, *y}}}});
  }
  return out;
}

std::vector<ProfileSample> profileAlong(const std::vector<Point2>& line, const Frame& frame,
                                        std::span<const float> cells,
                                        const std::string& rasterName) {
  struct At {
    double d;
    Point2 p;
  };
  std::vector<At> at;
  const double step = frame.cellWidth();
  double along = 0;
  for (std::size_t k = 0; k < line.size(); ++k) {
    at.push_back({along, line[k]});
    if (k + 1 == line.size()) break;
    const Point2 a = line[k], b = line[k + 1];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    if (len > 0 && step > 0) {
      // Multiples of the cell width that fall strictly inside this segment.
      for (double m = std::floor(along / step) + 1; m * step < along + len; m += 1) {
        const double t = (m * step - along) / len;
        at.push_back({m * step, {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}});
      }
    }
    along += len;
  }
  std::stable_sort(at.begin(), at.end(), [](const At& l, const At& r) { return l.d < r.d; });
  std::vector<ProfileSample> out;
  for (std::size_t k = 0; k < at.size(); ++k) {
    const bool last = k + 1 == at.size();
    if (!out.empty() && at[k].d == out.back().distance && !last) continue;
    auto cell = cellOf(frame, at[k].p.x, at[k].p.y);
    if (!cell)
      throw ModuleError("Profile: point at distance " + base::formatGeneral(at[k].d) +
                        " lies outside '" + rasterName + "'");
    const double v = cells[std::size_t(cell->second) * frame.cols + cell->first];
    if (!out.empty() && at[k].d == out.back().distance) out.back() = {at[k].d, v};
    else out.push_back({at[k].d, v});
  }
  return out;
}

std::vector<std::string> profileText(const std::vector<ProfileSample>& samples,
                                     const std::string& vectorName, const std::string& rasterName,
                                     double featureId) {
  std::vector<std::string> lines{"profile of " + vectorName + " over " + rasterName,
                                 "feature " + base::formatGeneral(featureId),
                                 std::to_string(samples.size()) + " points", "distance value"};
  for (const ProfileSample& s : samples)
    lines.push_back(base::formatGeneral(s.distance) + " " + base::formatGeneral(s.value));
  return lines;
}

}  // namespace gis::vecops
