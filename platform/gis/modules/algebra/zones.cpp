// Zone work: Extract, Assign, Area, Perim, Group, Disaggregate.
// Zone identifiers are whole cell values. When they span a modest range (the normal case: a few
// thousand basins or entities) each cell finds its accumulator by subtraction; otherwise a hash
// table built in one extra pass maps identifiers to slots.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "platform/gis/modules/algebra/algebra.hpp"
#include "platform/gis/modules/surface/parallel.hpp"

namespace gis::algebra {

namespace {

// Identifiers must convert to long long exactly; 2^53 is far beyond any 4-byte real id anyway.
constexpr float kMaxId = 9.0e15f;
// Up to this many slots between the smallest and largest identifier the table is direct.
constexpr long long kDirectSlots = 1LL << 22;
// Accumulators are zeroed and faulted in for every slot of a direct table: beyond this many slots
// the table is direct only when it has no more slots than the raster has cells (a few thousand
// entities coded with census numbers in the millions cost less through the hash table).
constexpr long long kAlwaysDirectSlots = 1LL << 16;

// A whole number usable as an identifier. Written with conversions rather than std::trunc, which
// is a library call per cell on the baseline x86-64 instruction set; NaN fails the comparison.
inline bool isWholeId(float v) {
  float c = v > -kMaxId ? v : -kMaxId;
  c = c < kMaxId ? c : kMaxId;
  return static_cast<float>(static_cast<long long>(c)) == v;
}

[[noreturn]] void throwNotWhole(std::span<const float> cells, int cols) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const float v = cells[i];
    if (!isWholeId(v)) throw NotWholeCell(int(i % std::size_t(cols)), int(i / std::size_t(cols)), v);
  }
  throw std::logic_error("throwNotWhole: no offending cell");
}

}  // namespace

class ZoneSlots {
 public:
  ZoneSlots(std::span<const float> zones, int cols) {
    // Extremes and the whole check do not depend on the order of the cells: large rasters are
    // scanned in parts on the engine's threads.
    constexpr std::size_t kPart = std::size_t(1) << 20;
    const std::size_t parts = std::max<std::size_t>(1, (zones.size() + kPart - 1) / kPart);
    struct Part {
      float mn = std::numeric_limits<float>::infinity();
      float mx = -std::numeric_limits<float>::infinity();
      bool bad = false;
    };
    std::vector<Part> part(parts);
    auto scan = [&](long long k) {
      Part& p = part[std::size_t(k)];
      const std::size_t b = std::size_t(k) * kPart, e = std::min(zones.size(), b + kPart);
      for (std::size_t i = b; i < e; ++i) {
        const float v = zones[i];
        p.bad |= !isWholeId(v);
        p.mn = std::min(p.mn, v);
        p.mx = std::max(p.mx, v);
      }
    };
    if (parts >= 4) surface::parallelFor((long long)parts, scan);
    else for (std::size_t k = 0; k < parts; ++k) scan((long long)k);
    float mn = std::numeric_limits<float>::infinity();
    float mx = -mn;
    bool bad = false;
    for (const Part& p : part) {
      mn = std::min(mn, p.mn);
      mx = std::max(mx, p.mx);
      bad = bad || p.bad;
    }
    if (zones.empty()) return;
    if (bad) throwNotWhole(zones, cols);
    minId_ = static_cast<long long>(mn);
    const long long range = static_cast<long long>(mx) - minId_ + 1;
    if (range <= kDirectSlots && (range <= kAlwaysDirectSlots || range <= (long long)zones.size())) {
      direct_ = true;
      slots_ = std::size_t(range);
      return;
    }
    std::unordered_map<long long, std::uint32_t> seen;
    for (const float v : zones) seen.emplace(static_cast<long long>(v), 0);
    ids_.reserve(seen.size());
    for (const auto& kv : seen) ids_.push_back(kv.first);
    std::sort(ids_.begin(), ids_.end());
    for (std::size_t s = 0; s < ids_.size(); ++s) seen[ids_[s]] = std::uint32_t(s);
    map_ = std::move(seen);
    slots_ = ids_.size();
  }

  std::size_t slots() const { return slots_; }
  long long idOf(std::size_t slot) const { return direct_ ? minId_ + (long long)slot : ids_[slot]; }

  // fn(slot, cell index) for every cell, in order.
  template <class Fn>
  void run(std::span<const float> zones, Fn fn) const {
    const float* z = zones.data();
    const std::size_t n = zones.size();
    if (direct_) {
      const long long base = minId_;
      for (std::size_t i = 0; i < n; ++i) fn(std::size_t(static_cast<long long>(z[i]) - base), i);
    } else {
      for (std::size_t i = 0; i < n; ++i) fn(std::size_t(map_.find(static_cast<long long>(z[i]))->second), i);
    }
  }
  // fn(slot, first, last) for every run of equal cells [first, last). Zones are mostly
  // contiguous, so a run is summed in a register and its slot looked up once.
  template <class Fn>
  void runs(std::span<const float> zones, Fn fn) const {
    const float* z = zones.data();
    const std::size_t n = zones.size();
    std::size_t i = 0;
    while (i < n) {
      const float v = z[i];
      std::size_t j = i + 1;
      while (j < n && z[j] == v) ++j;
      fn(slotOf(v), i, j);
      i = j;
    }
  }
  std::size_t slotOf(float v) const {
    return direct_ ? std::size_t(static_cast<long long>(v) - minId_)
                   : std::size_t(map_.find(static_cast<long long>(v))->second);
  }

 private:
  bool direct_ = false;
  long long minId_ = 0;
  std::size_t slots_ = 0;
  std::vector<long long> ids_;
  std::unordered_map<long long, std::uint32_t> map_;
};

namespace {

std::map<long long, double> extractWith(const ZoneSlots& slots, std::span<const float> zones,
                                        const std::function<std::span<const float>(std::size_t)>& nextValues,
                                        Statistic stat);

}  // namespace

ZoneIndex::ZoneIndex(std::span<const float> zones, int cols) : slots_(std::make_unique<ZoneSlots>(zones, cols)) {}
ZoneIndex::~ZoneIndex() = default;

std::map<long long, double> extract(const ZoneIndex& index, std::span<const float> zones,
                                    std::span<const float> values, Statistic stat) {
  if (zones.size() != values.size()) throw std::invalid_argument("extract: sizes differ");
  std::size_t given = 0;
  return extractWith(
      index.slots(), zones,
      [&](std::size_t max) {
        const std::size_t m = std::min(max, values.size() - given);
        given += m;
        return values.subspan(given - m, m);
      },
      stat);
}

std::map<long long, double> extract(std::span<const float> zones, std::span<const float> values,
                                    int cols, Statistic stat) {
  if (zones.size() != values.size()) throw std::invalid_argument("extract: sizes differ");
  std::size_t given = 0;
  return extract(
      zones,
      [&](std::size_t max) {
        const std::size_t m = std::min(max, values.size() - given);
        given += m;
        return values.subspan(given - m, m);
      },
      cols, stat);
}

std::map<long long, double> extract(std::span<const float> zones,
                                    const std::function<std::span<const float>(std::size_t)>& nextValues, int cols,
                                    Statistic stat) {
  return extractWith(ZoneSlots(zones, cols), zones, nextValues, stat);
}

namespace {

std::map<long long, double> extractWith(const ZoneSlots& slots, std::span<const float> zones,
                                        const std::function<std::span<const float>(std::size_t)>& nextValues,
                                        Statistic stat) {
  std::vector<std::uint64_t> count(slots.slots(), 0);
  std::vector<double> sum;
  std::vector<float> ext;
  switch (stat) {
    case Statistic::Minimum: ext.assign(slots.slots(), std::numeric_limits<float>::infinity()); break;
    case Statistic::Maximum: ext.assign(slots.slots(), -std::numeric_limits<float>::infinity()); break;
    case Statistic::Total:
    case Statistic::Mean: sum.assign(slots.slots(), 0.0); break;
  }
  // The values a block at a time: a zone's run that spans two blocks is taken in two parts, in
  // the same order, so totals add the same cells in the same sequence.
  constexpr std::size_t kBlock = std::size_t(1) << 16;
  for (std::size_t start = 0; start < zones.size();) {
    const std::span<const float> block = nextValues(std::min(kBlock, zones.size() - start));
    if (block.empty()) throw std::invalid_argument("extract: fewer values than zones");
    const float* v = block.data();
    const std::span<const float> z = zones.subspan(start, block.size());
    switch (stat) {
      case Statistic::Minimum:
        slots.runs(z, [&](std::size_t s, std::size_t first, std::size_t last) {
          float m = ext[s];
          for (std::size_t i = first; i < last; ++i) m = std::min(m, v[i]);
          ext[s] = m;
          count[s] += last - first;
        });
        break;
      case Statistic::Maximum:
        slots.runs(z, [&](std::size_t s, std::size_t first, std::size_t last) {
          float m = ext[s];
          for (std::size_t i = first; i < last; ++i) m = std::max(m, v[i]);
          ext[s] = m;
          count[s] += last - first;
        });
        break;
      case Statistic::Total:
      case Statistic::Mean:
        slots.runs(z, [&](std::size_t s, std::size_t first, std::size_t last) {
          double t = sum[s];
          for (std::size_t i = first; i < last; ++i) t += v[i];
          sum[s] = t;
          count[s] += last - first;
        });
        break;
    }
    start += block.size();
  }
  std::map<long long, double> out;
  for (std::size_t s = 0; s < slots.slots(); ++s) {
    if (count[s] == 0) continue;
    double r = 0;
    switch (stat) {
      case Statistic::Minimum:
      case Statistic::Maximum: r = exactCellValue(ext[s]); break;
      case Statistic::Total: r = sum[s]; break;
      case Statistic::Mean: r = sum[s] / double(count[s]); break;
    }
    out.emplace_hint(out.end(), slots.idOf(s), std::isfinite(r) ? r : 0.0);
  }
  return out;
}

}  // namespace

void assign(std::span<float> cells, int cols, const std::map<long long, double>& values) {
  const auto check = [&](std::size_t i) {
    const float v = cells[i];
    if (!isWholeId(v)) throw NotWholeCell(int(i % std::size_t(cols)), int(i / std::size_t(cols)), v);
  };
  const auto cellOf = [](double d) {
    const float f = static_cast<float>(d);
    return std::isfinite(f) ? f : 0.0f;
  };
  float* p = cells.data();
  const std::size_t n = cells.size();
  if (values.empty()) {
    for (std::size_t i = 0; i < n; ++i) {
      check(i);
      p[i] = 0;
    }
    return;
  }
  const long long lo = values.begin()->first;
  const long long hi = values.rbegin()->first;
  if (hi - lo < kDirectSlots) {
    // Unlisted identifiers inside the range read 0 from the table, as outside it.
    std::vector<float> table(std::size_t(hi - lo + 1), 0.0f);
    for (const auto& [id, value] : values) table[std::size_t(id - lo)] = cellOf(value);
    const float flo = float(lo), fhi = float(hi);
    for (std::size_t i = 0; i < n; ++i) {
      const float v = p[i];
      if (!isWholeId(v)) check(i);
      p[i] = (v >= flo && v <= fhi) ? table[std::size_t(static_cast<long long>(v) - lo)] : 0.0f;
    }
    return;
  }
  std::vector<long long> ids;
  std::vector<float> vals;
  for (const auto& [id, value] : values) {
    ids.push_back(id);
    vals.push_back(cellOf(value));
  }
  for (std::size_t i = 0; i < n; ++i) {
    check(i);
    const long long id = static_cast<long long>(p[i]);
    auto it = std::lower_bound(ids.begin(), ids.end(), id);
    p[i] = (it != ids.end() && *it == id) ? vals[std::size_t(it - ids.begin())] : 0.0f;
  }
}

std::map<long long, std::uint64_t> classCounts(std::span<const float> classes, int cols) {
  const ZoneSlots slots(classes, cols);
  std::vector<std::uint64_t> count(slots.slots(), 0);
  slots.run(classes, [&](std::size_t s, std::size_t) { ++count[s]; });
  std::map<long long, std::uint64_t> out;
  for (std::size_t s = 0; s < slots.slots(); ++s)
    if (count[s]) out.emplace_hint(out.end(), slots.idOf(s), count[s]);
  return out;
}

void classSizePerCell(std::span<float> cells, int cols, double perCell) {
  const ZoneSlots slots(cells, cols);
  std::vector<std::uint64_t> count(slots.slots(), 0);
  slots.run(cells, [&](std::size_t s, std::size_t) { ++count[s]; });
  std::vector<float> size(slots.slots());
  for (std::size_t s = 0; s < size.size(); ++s) {
    const float f = static_cast<float>(double(count[s]) * perCell);
    size[s] = std::isfinite(f) ? f : 0.0f;
  }
  float* p = cells.data();
  slots.run(cells, [&](std::size_t s, std::size_t i) { p[i] = size[s]; });
}

std::map<long long, double> classPerimeters(std::span<const float> classes, int cols, int rows,
                                            double edgeX, double edgeY) {
  const ZoneSlots slots(classes, cols);
  std::vector<std::uint64_t> count(slots.slots(), 0);
  std::vector<std::uint64_t> horizontal(slots.slots(), 0), vertical(slots.slots(), 0);
  const float* z = classes.data();
  for (int r = 0; r < rows; ++r) {
    const float* row = z + std::size_t(r) * cols;
    const float* above = r > 0 ? row - cols : nullptr;
    const float* below = r + 1 < rows ? row + cols : nullptr;
    for (int c = 0; c < cols; ++c) {
      const float v = row[c];
      const std::size_t s = slots.slotOf(v);
      ++count[s];
      horizontal[s] += (!above || above[c] != v) + (!below || below[c] != v);
      vertical[s] += (c == 0 || row[c - 1] != v) + (c + 1 == cols || row[c + 1] != v);
    }
  }
  std::map<long long, double> out;
  for (std::size_t s = 0; s < slots.slots(); ++s)
    if (count[s])
      out.emplace_hint(out.end(), slots.idOf(s),
                       double(horizontal[s]) * edgeX + double(vertical[s]) * edgeY);
  return out;
}

std::optional<double> metresPerUnit(const std::string& refUnits) {
  std::string u;
  for (char ch : refUnits)
    if (ch != ' ' && ch != '\t') u += char(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  if (u == "m" || u == "meters" || u == "metres" || u == "meter" || u == "metre") return 1.0;
  if (u == "km" || u == "kilometers" || u == "kilometres") return 1000.0;
  if (u == "ft" || u == "feet" || u == "foot") return 0.3048;
  if (u == "mi" || u == "miles" || u == "mile") return 1609.344;
  return std::nullopt;
}

std::vector<float> group(std::span<const float> cells, int cols, int rows, bool diagonals) {
  std::vector<float> out(cells.size(), 0.0f);
  std::vector<std::size_t> stack;
  float next = 0;
  const float* in = cells.data();
  for (std::size_t start = 0; start < cells.size(); ++start) {
    const float v = in[start];
    if (v == 0 || out[start] != 0) continue;
    const float label = ++next;
    out[start] = label;
    stack.push_back(start);
    while (!stack.empty()) {
      const std::size_t i = stack.back();
      stack.pop_back();
      const int r = int(i / std::size_t(cols)), c = int(i % std::size_t(cols));
      for (int dr = -1; dr <= 1; ++dr) {
        const int rr = r + dr;
        if (rr < 0 || rr >= rows) continue;
        for (int dc = -1; dc <= 1; ++dc) {
          if (dr == 0 && dc == 0) continue;
          if (!diagonals && dr != 0 && dc != 0) continue;
          const int cc = c + dc;
          if (cc < 0 || cc >= cols) continue;
          const std::size_t j = std::size_t(rr) * cols + cc;
          if (in[j] == v && out[j] == 0) {
            out[j] = label;
            stack.push_back(j);
          }
        }
      }
    }
  }
  return out;
}

std::vector<float> disaggregate(std::span<const float> ids, std::span<const float> density,
                                std::span<const float> weights, int cols) {
  if (ids.size() != density.size() || ids.size() != weights.size())
    throw std::invalid_argument("disaggregate: sizes differ");
  const ZoneSlots slots(ids, cols);
  const std::size_t k = slots.slots();
  std::vector<double> total(k, 0.0), weightSum(k, 0.0);
  std::vector<std::uint64_t> count(k, 0);
  std::vector<char> negative(k, 0);
  const float* d = density.data();
  const float* w = weights.data();
  slots.run(ids, [&](std::size_t s, std::size_t i) {
    total[s] += d[i];
    weightSum[s] += w[i];
    ++count[s];
    negative[s] |= w[i] < 0;
  });
  std::vector<float> out(ids.size(), 0.0f);
  slots.run(ids, [&](std::size_t s, std::size_t i) {
    if (slots.idOf(s) == 0) return;
    const bool even = weightSum[s] == 0 || negative[s];
    const double r = even ? total[s] / double(count[s]) : total[s] * w[i] / weightSum[s];
    const float f = static_cast<float>(r);
    out[i] = std::isfinite(f) ? f : 0.0f;
  });
  return out;
}

}  // namespace gis::algebra
