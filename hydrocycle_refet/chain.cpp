#include "hydrocycle_refet/chain.hpp"

#include <cmath>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/modules/algebra/algebra.hpp"
#include "platform/gis/modules/surface/parallel.hpp"
#include "platform/gis/raster.hpp"
#include "platform/ui/ui.hpp"

namespace refet {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> splitLine(const std::string& line) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t star = line.find('*', start);
    parts.push_back(line.substr(start, star == std::string::npos ? std::string::npos : star - start));
    if (star == std::string::npos) break;
    start = star + 1;
  }
  return parts;
}

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

enum class Kind { Scalar, Overlay, Transform, PixelLocation };

struct Parsed {
  Kind kind;
  std::vector<std::string> p;
  std::vector<std::string> inputs, outputs;
};

[[noreturn]] void fail(const ChainStep& step, const std::string& problem) {
  throw gis::ModuleError(step.module + ": " + problem);
}

Parsed parse(const ChainStep& step) {
  Parsed r{Kind::Scalar, splitLine(step.line), {}, {}};
  const std::string m = lower(step.module);
  auto need = [&](std::size_t n) {
    if (r.p.size() != n)
      fail(step, std::to_string(r.p.size()) + " parameters, expected " + std::to_string(n));
  };
  if (m == "scalar") {
    need(4);
    r.kind = Kind::Scalar;
    r.inputs = {r.p[0]};
    r.outputs = {r.p[1]};
  } else if (m == "overlay") {
    need(4);
    r.kind = Kind::Overlay;
    r.inputs = {r.p[1], r.p[2]};
    r.outputs = {r.p[3]};
  } else if (m == "transform") {
    need(3);
    r.kind = Kind::Transform;
    r.inputs = {r.p[0]};
    r.outputs = {r.p[1]};
  } else if (m == "pixel_location") {
    r.kind = Kind::PixelLocation;
    if (r.p.size() < 3) need(3);
    r.inputs = {r.p[0]};
    if (r.p[1] == "1") {
      need(4);
      r.outputs = {r.p[2], r.p[3]};
    } else {
      need(3);
      r.outputs = {r.p[2]};
    }
  } else {
    fail(step, "not a raster-algebra module of a chain");
  }
  return r;
}

double numberAt(const ChainStep& step, const Parsed& parsed, std::size_t i, const char* role) {
  const auto v = base::parseNumber(parsed.p[i]);
  if (!v)
    fail(step, "parameter " + std::to_string(i + 1) + " (" + role + ") '" + parsed.p[i] + "': not a number");
  return *v;
}

long long wholeAt(const ChainStep& step, const Parsed& parsed, std::size_t i, const char* role) {
  const auto v = base::parseWhole(parsed.p[i]);
  if (!v)
    fail(step, "parameter " + std::to_string(i + 1) + " (" + role + ") '" + parsed.p[i] +
                   "': not a whole number");
  return *v;
}

bool hasFolder(const std::string& name) {
  return name.find('/') != std::string::npos || name.find('\\') != std::string::npos;
}

// One raster of the chain held in memory.
struct Held {
  gis::Frame frame;
  gis::DataType type = gis::DataType::Real;
  std::string units = "unknown";
  std::vector<float> cells;
  bool written = false;  // made by the chain (not yet on disk)
};

// Runs fn(begin, end) over [0, n) in a few parallel slices: the cell functions work cell by cell,
// so slices give the same values as one pass. As many slices as the engine's modules use threads
// (HYDRO_GIS_THREADS when set), at most eight.
void inSlices(std::size_t n, const std::function<void(std::size_t, std::size_t)>& fn) {
  const std::size_t minSlice = 1 << 18;
  const unsigned cores = std::min(8u, gis::surface::workerThreads());
  const std::size_t slices = std::min<std::size_t>(cores, std::max<std::size_t>(1, n / minSlice));
  if (slices <= 1) {
    fn(0, n);
    return;
  }
  std::vector<std::thread> threads;
  std::exception_ptr failure;
  std::mutex m;
  for (std::size_t k = 0; k < slices; ++k) {
    const std::size_t b = n * k / slices, e = n * (k + 1) / slices;
    threads.emplace_back([&, b, e] {
      try {
        fn(b, e);
      } catch (...) {
        std::lock_guard lock(m);
        if (!failure) failure = std::current_exception();
      }
    });
  }
  for (auto& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);
}

// Step i (from 0) of n as the progress dialog shows it.
void reportStep(const ChainOptions& options, std::size_t i, std::size_t n) {
  const std::string text = options.progressText.empty()
                               ? "Paso " + std::to_string(i + 1) + " de " + std::to_string(n)
                               : options.progressText;
  ui::progress(text, (long long)i + 1, (long long)n);
}

bool isInteger(gis::DataType t) { return t == gis::DataType::Byte || t == gis::DataType::Integer; }

// The type writeRaster would give the cells (an integer request falls back to real when a cell is
// not a whole number within the 16-bit range).
gis::DataType effectiveType(gis::DataType requested, const std::vector<float>& cells) {
  if (requested != gis::DataType::Integer) return requested;
  for (float v : cells)
    if (!(v == std::floor(v) && v >= -32768.0f && v <= 32767.0f)) return gis::DataType::Real;
  return gis::DataType::Integer;
}

class MemoryChain {
 public:
  explicit MemoryChain(const ChainOptions& options) : options_(options) {}

  void run(const std::vector<ChainStep>& steps) {
    std::vector<Parsed> parsed;
    parsed.reserve(steps.size());
    for (const ChainStep& s : steps) parsed.push_back(parse(s));
    // What follows each step for every raster it names, read backwards: whether the value the
    // raster holds after the step is read again before it is overwritten, and whether the raster
    // is written again at all (a value never overwritten is the one a module run leaves on disk).
    after_.assign(parsed.size(), {});
    std::map<std::string, After> later;
    for (std::size_t i = parsed.size(); i-- > 0;) {
      for (const auto& n : parsed[i].inputs) after_[i][key(n)] = later[key(n)];
      for (const auto& n : parsed[i].outputs) after_[i][key(n)] = later[key(n)];
      for (const auto& n : parsed[i].outputs) {
        After& a = later[key(n)];
        a.read = false;
        a.written = true;
      }
      for (const auto& n : parsed[i].inputs) later[key(n)].read = true;
    }
    for (std::size_t i = 0; i < parsed.size(); ++i)
      for (const auto& n : parsed[i].outputs) outputsOf_[i].insert(key(n));
    for (std::size_t i = 0; i < steps.size(); ++i) {
      reportStep(options_, i, steps.size());
      runStep(i, steps[i], parsed[i]);
      release(i, parsed[i]);
    }
  }

 private:
  // The file a raster name stands for: in W when it has no folder, ".rst" when it has no extension.
  std::string key(const std::string& name) const {
    std::string file = hasFolder(name) ? name : options_.workingFolder + name;
    if (fs::path(file).extension().empty()) file += ".rst";
    return file;
  }

  fs::path onDisk(const ChainStep& step, const std::string& name) const {
    const fs::path direct = key(name);
    if (fs::exists(direct)) return direct;
    if (!hasFolder(name)) {
      for (const auto& folder : gis::Engine::instance().settings().resourceFolders) {
        const fs::path p = fs::path(folder) / direct.filename();
        if (fs::exists(p)) return p;
      }
    }
    fail(step, "'" + name + "' not found");
  }

  // The raster named by an input, loaded when it is not held.
  Held& input(const ChainStep& step, const std::string& name) {
    const std::string k = key(name);
    auto it = held_.find(k);
    if (it != held_.end()) return it->second;
    gis::Raster r;
    try {
      r = gis::readRaster(onDisk(step, name));
    } catch (const gis::FormatError& e) {
      fail(step, e.what());
    }
    Held h;
    h.frame = r.doc.frame;
    h.type = r.doc.dataType;
    h.units = r.doc.valueUnits;
    h.cells = std::move(r.cells);
    return held_[k] = std::move(h);
  }

  // The cells of an input as the start of an output: moved when this step is the raster's last
  // use and it need not be written, else copied.
  std::vector<float> takeCells(std::size_t i, const std::string& name, Held& h) {
    const std::string k = key(name);
    // The value read here dies with this step when nothing reads it later, or when this step
    // overwrites it; it may then become the output, unless it is the value to leave on disk.
    const After& a = after_[i][k];
    const bool overwritten = outputsOf_[i].count(k) > 0;
    const bool lastValue = !overwritten && !a.written;
    if ((!a.read || overwritten) && !(h.written && keeps(k) && lastValue)) {
      std::vector<float> cells = std::move(h.cells);
      held_.erase(k);
      return cells;
    }
    std::vector<float> copy = spare();
    copy.assign(h.cells.begin(), h.cells.end());
    return copy;
  }

  // Buffers of rasters that left memory are used again: a fresh allocation of a large raster
  // costs a page fault for every page on its first write, far more than the copy itself.
  std::vector<float> spare() {
    if (spare_.empty()) return {};
    std::vector<float> v = std::move(spare_.back());
    spare_.pop_back();
    return v;
  }
  void recycle(std::vector<float>&& cells) {
    if (cells.capacity() == 0 || spare_.size() >= 8) return;
    cells.clear();
    spare_.push_back(std::move(cells));
  }

  bool keeps(const std::string& k) const { return options_.keep ? options_.keep(k) : true; }

  void put(const std::string& name, gis::Frame frame, gis::DataType requested, std::string units,
           std::vector<float> cells) {
    Held h;
    h.frame = std::move(frame);
    h.type = effectiveType(requested, cells);
    h.units = units.empty() ? std::string("unknown") : std::move(units);
    h.cells = std::move(cells);
    h.written = true;
    Held& slot = held_[key(name)];
    recycle(std::move(slot.cells));  // the value it overwrites
    slot = std::move(h);
  }

  void runStep(std::size_t i, const ChainStep& step, const Parsed& p) {
    switch (p.kind) {
      case Kind::Scalar: {
        const long long op = wholeAt(step, p, 2, "operation");
        if (!gis::algebra::scalarOpValid(op)) fail(step, "operation must be 1, 2, 3, 4 or 5");
        const double value = numberAt(step, p, 3, "value");
        if (op == 4 && value == 0) fail(step, "parameter 4 (value) '" + p.p[3] + "': division by zero");
        Held& in = input(step, p.p[0]);
        gis::Frame frame = in.frame;
        std::string units = in.units;
        std::vector<float> cells = takeCells(i, p.p[0], in);
        inSlices(cells.size(), [&](std::size_t b, std::size_t e) {
          gis::algebra::scalar(std::span<float>(cells).subspan(b, e - b), int(op), value);
        });
        put(p.p[1], std::move(frame), gis::DataType::Real, std::move(units), std::move(cells));
        break;
      }
      case Kind::Transform: {
        const long long op = wholeAt(step, p, 2, "operation");
        if (!gis::algebra::transformOpValid(op))
          fail(step, "operation must be 1, 3, 5, 6, 7, 8, 9, 11 or 13");
        Held& in = input(step, p.p[0]);
        gis::Frame frame = in.frame;
        std::string units = in.units;
        std::vector<float> cells = takeCells(i, p.p[0], in);
        inSlices(cells.size(), [&](std::size_t b, std::size_t e) {
          gis::algebra::transform(std::span<float>(cells).subspan(b, e - b), int(op));
        });
        put(p.p[1], std::move(frame), gis::DataType::Real, std::move(units), std::move(cells));
        break;
      }
      case Kind::Overlay: {
        const long long op = wholeAt(step, p, 0, "operation");
        if (!gis::algebra::overlayOpValid(op)) fail(step, "operation must be 1, 2, 3, 4, 41, 42, 6 or 7");
        Held& a = input(step, p.p[1]);
        Held& b = input(step, p.p[2]);
        if (!a.frame.sameGrid(b.frame))
          fail(step, "the grids of '" + p.p[1] + "' (" + a.frame.describe() + ") and '" + p.p[2] + "' (" +
                         b.frame.describe() + ") differ");
        const bool bothInteger = isInteger(a.type) && isInteger(b.type);
        gis::Frame frame = a.frame;
        std::string units = a.units;
        const bool same = key(p.p[1]) == key(p.p[2]);
        // The second is read before the first may be moved away.
        std::vector<float> second;
        if (same) {
          second = spare();
          second.assign(a.cells.begin(), a.cells.end());
        }
        const std::vector<float>& secondCells = same ? second : b.cells;
        std::vector<float> cells = takeCells(i, p.p[1], a);
        inSlices(cells.size(), [&](std::size_t b, std::size_t e) {
          gis::algebra::overlay(std::span<float>(cells).subspan(b, e - b),
                                std::span<const float>(secondCells).subspan(b, e - b), int(op));
        });
        if (same) recycle(std::move(second));
        put(p.p[3], std::move(frame),
            bothInteger && gis::algebra::overlayKeepsInteger(op) ? gis::DataType::Integer : gis::DataType::Real,
            std::move(units), std::move(cells));
        break;
      }
      case Kind::PixelLocation: {
        const long long which = wholeAt(step, p, 1, "coordinates");
        if (which < 1 || which > 3) fail(step, "coordinates must be 1 (X and Y), 2 (X) or 3 (Y)");
        gis::Frame frame;
        const auto it = held_.find(key(p.p[0]));
        if (it != held_.end()) {
          frame = it->second.frame;
        } else {
          try {
            frame = gis::readRasterFrame(onDisk(step, p.p[0])).frame;
          } catch (const gis::FormatError& e) {
            fail(step, e.what());
          }
        }
        if (which == 1 || which == 2)
          put(p.p[2], frame, gis::DataType::Real, frame.refUnits, gis::algebra::cellCentresX(frame));
        if (which == 1) put(p.p[3], frame, gis::DataType::Real, frame.refUnits, gis::algebra::cellCentresY(frame));
        if (which == 3) put(p.p[2], frame, gis::DataType::Real, frame.refUnits, gis::algebra::cellCentresY(frame));
        break;
      }
    }
  }

  // Rasters whose last use was this step leave memory; those the chain made and the caller keeps
  // are written first.
  void release(std::size_t i, const Parsed& p) {
    std::vector<std::string> names = p.inputs;
    names.insert(names.end(), p.outputs.begin(), p.outputs.end());
    for (const std::string& name : names) {
      const std::string k = key(name);
      const After& a = after_[i][k];
      if (a.read) continue;
      const auto it = held_.find(k);
      if (it == held_.end()) continue;
      if (it->second.written && keeps(k) && !a.written) {
        gis::WriteOptions w;
        w.valueUnits = it->second.units;
        gis::writeRaster(k, it->second.frame, it->second.type, it->second.cells, w);
      }
      recycle(std::move(it->second.cells));
      held_.erase(it);
    }
  }

  const ChainOptions& options_;
  struct After {
    bool read = false;     // the value is read by a later step before being overwritten
    bool written = false;  // a later step writes the raster
  };
  std::vector<std::map<std::string, After>> after_;
  std::map<std::size_t, std::set<std::string>> outputsOf_;
  std::map<std::string, Held> held_;
  std::vector<std::vector<float>> spare_;
};

}  // namespace

void runChain(const std::vector<ChainStep>& steps, const ChainOptions& options) {
  if (options.inMemory) {
    MemoryChain(options).run(steps);
    return;
  }
  gis::Engine& engine = gis::Engine::instance();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    reportStep(options, i, steps.size());
    engine.RunModule(steps[i].module, steps[i].line);
  }
}

}  // namespace refet
