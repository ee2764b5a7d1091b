#include "platform/gis/raster.hpp"
#include "platform/gis/held_rasters.hpp"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/base/bigbuffer.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/doclines.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/modules/surface/parallel.hpp"

static_assert(std::endian::native == std::endian::little,
              "raster cells are stored little-endian and read by plain copies");

namespace gis {
namespace {

[[noreturn]] void fail(const fs::path& file, const std::string& problem) {
  throw FormatError("'" + file.string() + "': " + problem);
}

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

int bytesPerCell(DataType t) {
  switch (t) {
    case DataType::Byte: return 1;
    case DataType::Integer: return 2;
    case DataType::Real: return 4;
    case DataType::Rgb24: return 3;
  }
  return 4;
}

std::string rt(double v) { return base::formatRoundTrip(v); }
std::string rtCell(float v) {
  if (!std::isfinite(v) || v == 0.0f) return rt(v);
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

DataType parseDataType(const fs::path& rdc, const std::string& word) {
  std::string w = base::lowerCase(word);
  if (w == "byte") return DataType::Byte;
  if (w == "integer") return DataType::Integer;
  if (w == "real") return DataType::Real;
  if (w == "rgb24") return DataType::Rgb24;
  if (w == "rgb8") fail(rdc, "data type rgb8 is not supported; save the raster as byte or rgb24 in the GIS");
  fail(rdc, "unknown data type '" + word + "' (expected byte, integer, real or rgb24)");
}

double requiredNumber(const DocLines& d, std::string_view label) {
  std::string text = d.required(label);
  auto v = base::parseNumber(text);
  if (!v) fail(d.file(), "line '" + std::string(label) + "' holds '" + text + "', not a number");
  return *v;
}

int requiredCount(const DocLines& d, std::string_view label) {
  std::string text = d.required(label);
  auto v = base::parseWhole(text);
  if (!v || *v <= 0 || *v > 100000000)
    fail(d.file(), "line '" + std::string(label) + "' holds '" + text + "', not a whole number above 0");
  return int(*v);
}

std::optional<double> optionalNumber(const DocLines& d, std::string_view label) {
  auto text = d.get(label);
  if (!text) return std::nullopt;
  // rgb24 extremes hold three numbers; the first one stands for the line.
  std::string_view t = *text;
  std::size_t blank = t.find_first_of(" \t");
  if (blank != std::string_view::npos) t = t.substr(0, blank);
  return base::parseNumber(t);
}

// The reference-system name as the engine keeps it: no folder, no ".ref".
std::string bareRefSystem(std::string name) {
  if (base::equalsNoCase(name, "lat/long")) return "latlong";
  name = base::normalizeSeparators(name);
  if (auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
  if (name.size() > 4 && base::equalsNoCase(std::string_view(name).substr(name.size() - 4), ".ref"))
    name.resize(name.size() - 4);
  return name;
}

std::string canonicalUnits(const std::string& units) {
  std::string u = base::lowerCase(units);
  if (u == "meters" || u == "meter" || u == "metres" || u == "metre") return "m";
  if (u == "feet" || u == "foot") return "ft";
  if (u == "miles" || u == "mile") return "mi";
  if (u == "kilometers" || u == "kilometres" || u == "kilometer" || u == "kilometre") return "km";
  if (u == "degrees" || u == "degree") return "deg";
  if (u == "radian") return "radians";
  if (u == "m" || u == "ft" || u == "mi" || u == "km" || u == "deg" || u == "radians") return u;
  return units;
}

// The keys of the lines that RasterDoc holds in its own members.
bool isKnownRasterKey(const std::string& k) {
  static const char* const known[] = {
      "fileformat", "filetitle",  "datatype",   "filetype",   "columns",    "rows",
      "refsystem",  "refunits",   "unitdist",   "minx",       "maxx",       "miny",
      "maxy",       "posnerror",  "resolution", "minvalue",   "maxvalue",   "displaymin",
      "displaymax", "valueunits", "valueerror", "flagvalue",  "flagdefn",   "legendcats"};
  for (const char* s : known)
    if (k == s) return true;
  return false;
}

bool isLegendKey(const std::string& k) {
  return k.size() > 4 && k.starts_with("code") &&
         std::all_of(k.begin() + 4, k.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string legendLine(long long code, const std::string& caption) {
  std::string c = std::to_string(code);
  std::string line = "code ";
  if (c.size() < 6) line.append(6 - c.size(), ' ');
  line += c;
  line += " : ";
  line += caption;
  return line;
}

struct ExtremeTexts {
  std::string min, max, dmin, dmax;
};

std::vector<std::string> rasterDocLines(const RasterDoc& doc, const ExtremeTexts& ext) {
  const Frame& f = doc.frame;
  std::vector<std::string> l;
  l.reserve(24 + doc.legend.size() + doc.extraLines.size());
  l.push_back(docLine("file format", "IDRISI Raster A.1"));
  l.push_back(docLine("file title", doc.title));
  l.push_back(docLine("data type", dataTypeWord(doc.dataType)));
  l.push_back(docLine("file type", doc.ascii ? "ascii" : "binary"));
  l.push_back(docLine("columns", std::to_string(f.cols)));
  l.push_back(docLine("rows", std::to_string(f.rows)));
  l.push_back(docLine("ref. system", f.refSystem));
  l.push_back(docLine("ref. units", f.refUnits));
  l.push_back(docLine("unit dist.", rt(f.unitDist)));
  l.push_back(docLine("min. X", rt(f.minX)));
  l.push_back(docLine("max. X", rt(f.maxX)));
  l.push_back(docLine("min. Y", rt(f.minY)));
  l.push_back(docLine("max. Y", rt(f.maxY)));
  l.push_back(docLine("pos'n error", doc.posError));
  l.push_back(docLine("resolution", f.cols > 0 ? rt(f.cellWidth()) : "unknown"));
  l.push_back(docLine("min. value", ext.min));
  l.push_back(docLine("max. value", ext.max));
  l.push_back(docLine("display min", ext.dmin));
  l.push_back(docLine("display max", ext.dmax));
  l.push_back(docLine("value units", doc.valueUnits));
  l.push_back(docLine("value error", doc.valueError));
  l.push_back(docLine("flag value", doc.flagValue));
  l.push_back(docLine("flag def'n", doc.flagDefn));
  l.push_back(docLine("legend cats", std::to_string(doc.legend.size())));
  for (const auto& [code, caption] : doc.legend) l.push_back(legendLine(code, caption));
  for (const auto& extra : doc.extraLines) l.push_back(extra);
  return l;
}

void checkFrame(const fs::path& file, const Frame& f) {
  if (auto problem = frameProblem(f)) fail(file, *problem);
}

// Scan of the cells to write: the type that holds them and their extremes.
struct CellSummary {
  bool anyFinite = false;
  bool anyNonFinite = false;
  bool anyNegativeZero = false;
  bool allWhole = true;  // worked out only when asked for (otherwise false)
  double min = 0, max = 0;
};

// A finite 4-byte real is whole when it is 2^23 or more in size (no fraction bits left) or when it
// survives a round trip through a 32-bit integer; written without std::trunc, which is a library
// call per cell on the baseline x86-64 instruction set.
inline bool isWholeFinite(float v) {
  constexpr float kNoFraction = 8388608.0f;
  const float c = std::clamp(v, -kNoFraction, kNoFraction);
  return std::abs(v) >= kNoFraction || static_cast<float>(static_cast<std::int32_t>(c)) == v;
}

// Eight independent lanes (cell i goes to lane i % 8), reduced in lane order, so that among
// equal extremes (0 and -0) the one kept does not depend on the instruction set.
constexpr std::size_t kLanes = 8;

struct Lanes {
  float lmn[kLanes], lmx[kLanes];
  unsigned lwhole[kLanes], lfinite[kLanes], lnon[kLanes];
  bool negativeZero = false;  // a cell holds -0
};

// The lanes of cells [p, p + n), p at a multiple of kLanes cells from the start of the raster.
void scanLanes(const float* p, std::size_t n, bool wantWhole, Lanes& lanes) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  float* lmn = lanes.lmn;
  float* lmx = lanes.lmx;
  unsigned* lwhole = lanes.lwhole;
  unsigned* lfinite = lanes.lfinite;
  unsigned* lnon = lanes.lnon;
  for (std::size_t k = 0; k < kLanes; ++k) {
    lmn[k] = inf;
    lmx[k] = -inf;
    lwhole[k] = 1;
    lfinite[k] = lnon[k] = 0;
  }
  std::size_t i = 0;
  bool negativeZero = false;
#if defined(__SSE2__)
  {
    const __m128i negZero = _mm_set1_epi32(std::int32_t(0x80000000u));
    __m128i negz = _mm_setzero_si128();
    // Two vectors of four lanes: the scan keeps pace with memory.
    const __m128i expMask = _mm_set1_epi32(0x7F800000);
    const __m128 vinf = _mm_set1_ps(inf), vninf = _mm_set1_ps(-inf);
    const __m128 big = _mm_set1_ps(8388608.0f), nbig = _mm_set1_ps(-8388608.0f);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 mn[2] = {vinf, vinf}, mx[2] = {vninf, vninf};
    __m128i fin[2] = {_mm_setzero_si128(), _mm_setzero_si128()}, non[2] = {fin[0], fin[0]};
    __m128i frac[2] = {fin[0], fin[0]};
    auto take = [&](int k, __m128 v) {
      const __m128i bad = _mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(v), expMask), expMask);
      const __m128 badf = _mm_castsi128_ps(bad);
      non[k] = _mm_or_si128(non[k], bad);
      negz = _mm_or_si128(negz, _mm_cmpeq_epi32(_mm_castps_si128(v), negZero));
      fin[k] = _mm_or_si128(fin[k], _mm_andnot_si128(bad, _mm_set1_epi32(-1)));
      // min(v, acc) keeps acc unless v is smaller, as std::min(acc, v) does
      mn[k] = _mm_min_ps(_mm_or_ps(_mm_andnot_ps(badf, v), _mm_and_ps(badf, vinf)), mn[k]);
      mx[k] = _mm_max_ps(_mm_or_ps(_mm_andnot_ps(badf, v), _mm_and_ps(badf, vninf)), mx[k]);
      const __m128 w = _mm_andnot_ps(badf, v);  // non-finite cells count as 0, a whole value
      const __m128 c = _mm_min_ps(_mm_max_ps(w, nbig), big);
      const __m128 back = _mm_cvtepi32_ps(_mm_cvttps_epi32(c));
      const __m128 whole = _mm_or_ps(_mm_cmpeq_ps(back, w), _mm_cmpge_ps(_mm_and_ps(w, absMask), big));
      frac[k] = _mm_or_si128(frac[k], _mm_castps_si128(_mm_xor_ps(whole, _mm_castsi128_ps(_mm_set1_epi32(-1)))));
    };
    // Blocks that stay in the first-level cache. A block is first taken as if every cell were
    // finite (nearly always so), and taken again with every cell checked when it was not; once a fraction
    // has been seen no cell is tested for one.
    const __m128i ones = _mm_set1_epi32(-1);
    bool wholeSoFar = wantWhole;
    auto plain = [&](auto testWhole, std::size_t from, std::size_t to) {
      __m128i bad = _mm_setzero_si128();
      __m128 whole[2] = {_mm_castsi128_ps(ones), _mm_castsi128_ps(ones)};
      for (std::size_t j = from; j < to; j += kLanes) {
        const __m128 v[2] = {_mm_loadu_ps(p + j), _mm_loadu_ps(p + j + 4)};
        for (int k = 0; k < 2; ++k) {
          bad = _mm_or_si128(bad, _mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(v[k]), expMask), expMask));
          negz = _mm_or_si128(negz, _mm_cmpeq_epi32(_mm_castps_si128(v[k]), negZero));
          mn[k] = _mm_min_ps(v[k], mn[k]);
          mx[k] = _mm_max_ps(v[k], mx[k]);
          if constexpr (decltype(testWhole)::value) {
            // |v| (at most 2^23, which is whole, as every real beyond it is) plus 2^23 rounds to a
            // whole number: it comes back unchanged when it was whole.
            const __m128 a = _mm_min_ps(_mm_and_ps(v[k], absMask), big);
            whole[k] = _mm_and_ps(whole[k], _mm_cmpeq_ps(_mm_sub_ps(_mm_add_ps(a, big), big), a));
          }
        }
      }
      for (int k = 0; k < 2; ++k) frac[k] = _mm_or_si128(frac[k], _mm_andnot_si128(_mm_castps_si128(whole[k]), ones));
      return _mm_movemask_epi8(bad) == 0;
    };
    constexpr std::size_t kBlock = 4096;
    while (i + kLanes <= n) {
      const std::size_t end = i + std::min(kBlock, (n - i) / kLanes * kLanes);
      const __m128 keepMn[2] = {mn[0], mn[1]}, keepMx[2] = {mx[0], mx[1]};
      const __m128i keepFrac[2] = {frac[0], frac[1]};
      if (wholeSoFar ? plain(std::true_type{}, i, end) : plain(std::false_type{}, i, end)) {
        fin[0] = fin[1] = ones;
      } else {
        mn[0] = keepMn[0], mn[1] = keepMn[1], mx[0] = keepMx[0], mx[1] = keepMx[1];
        frac[0] = keepFrac[0], frac[1] = keepFrac[1];
        for (std::size_t j = i; j < end; j += kLanes) {
          take(0, _mm_loadu_ps(p + j));
          take(1, _mm_loadu_ps(p + j + 4));
        }
      }
      wholeSoFar = wholeSoFar && _mm_movemask_epi8(_mm_or_si128(frac[0], frac[1])) == 0;
      i = end;
    }
    alignas(16) float fmn[8], fmx[8];
    alignas(16) std::uint32_t ufin[8], unon[8], ufrac[8];
    for (int k = 0; k < 2; ++k) {
      _mm_store_ps(fmn + 4 * k, mn[k]);
      _mm_store_ps(fmx + 4 * k, mx[k]);
      _mm_store_si128(reinterpret_cast<__m128i*>(ufin + 4 * k), fin[k]);
      _mm_store_si128(reinterpret_cast<__m128i*>(unon + 4 * k), non[k]);
      _mm_store_si128(reinterpret_cast<__m128i*>(ufrac + 4 * k), frac[k]);
    }
    for (std::size_t k = 0; k < kLanes; ++k) {
      lmn[k] = fmn[k];
      lmx[k] = fmx[k];
      lfinite[k] = ufin[k] != 0;
      lnon[k] = unon[k] != 0;
      lwhole[k] = ufrac[k] == 0;
    }
    negativeZero = _mm_movemask_epi8(negz) != 0;
  }
#endif
  auto take = [&](std::size_t k, float v) {
    const unsigned fin = (std::bit_cast<std::uint32_t>(v) & 0x7F800000u) != 0x7F800000u;
    lfinite[k] |= fin;
    lnon[k] |= fin ^ 1u;
    lmn[k] = std::min(lmn[k], fin ? v : inf);
    lmx[k] = std::max(lmx[k], fin ? v : -inf);
    lwhole[k] &= (fin ^ 1u) | unsigned(isWholeFinite(fin ? v : 0.0f));
    negativeZero = negativeZero || std::bit_cast<std::uint32_t>(v) == 0x80000000u;
  };
  for (; i + kLanes <= n; i += kLanes)
    for (std::size_t k = 0; k < kLanes; ++k) take(k, p[i + k]);
  for (; i < n; ++i) take(0, p[i]);
  lanes.negativeZero = negativeZero;
}

}  // namespace

void held::copyCells(std::span<const float> from, std::vector<float>& to) {
  // One pass: a resize would first clear every cell, then the copy write them again.
  to.assign(from.begin(), from.end());
}

namespace {

// Lanes of a later part of the raster added to those of the part before it.
void addLanes(Lanes& acc, const Lanes& next) {
  for (std::size_t k = 0; k < kLanes; ++k) {
    // As the scan does: an equal later extreme does not replace the earlier one.
    acc.lmn[k] = next.lmn[k] < acc.lmn[k] ? next.lmn[k] : acc.lmn[k];
    acc.lmx[k] = next.lmx[k] > acc.lmx[k] ? next.lmx[k] : acc.lmx[k];
    acc.lwhole[k] &= next.lwhole[k];
    acc.lfinite[k] |= next.lfinite[k];
    acc.lnon[k] |= next.lnon[k];
  }
  acc.negativeZero = acc.negativeZero || next.negativeZero;
}

CellSummary summarize(std::span<const float> cells, bool wantWhole) {
  CellSummary s;
  constexpr float inf = std::numeric_limits<float>::infinity();
  const float* p = cells.data();
  const std::size_t n = cells.size();
  // Large rasters are scanned in parts on several threads, each part a whole number of lane
  // rows, and the parts' lanes added in order: the same lanes as one scan.
  constexpr std::size_t kPart = std::size_t(1) << 20;
  Lanes lanes;
  if (n >= 2 * kPart && surface::workerThreads() > 1) {
    const std::size_t parts = (n + kPart - 1) / kPart;
    std::vector<Lanes> partial(parts);
    surface::parallelFor((long long)parts, [&](long long k) {
      const std::size_t b = std::size_t(k) * kPart;
      scanLanes(p + b, std::min(kPart, n - b), wantWhole, partial[std::size_t(k)]);
    });
    lanes = partial[0];
    for (std::size_t k = 1; k < parts; ++k) addLanes(lanes, partial[k]);
  } else {
    scanLanes(p, n, wantWhole, lanes);
  }
  const float* lmn = lanes.lmn;
  const float* lmx = lanes.lmx;
  const unsigned* lwhole = lanes.lwhole;
  const unsigned* lfinite = lanes.lfinite;
  const unsigned* lnon = lanes.lnon;
  float mn = inf, mx = -inf;
  bool whole = true, finiteSeen = false, nonFinite = false;
  for (std::size_t k = 0; k < kLanes; ++k) {
    mn = std::min(mn, lmn[k]);
    mx = std::max(mx, lmx[k]);
    whole = whole && lwhole[k];
    finiteSeen = finiteSeen || lfinite[k];
    nonFinite = nonFinite || lnon[k];
  }
  // Non-finite cells are written 0, so 0 takes part in the extremes.
  if (nonFinite) {
    mn = finiteSeen ? std::min(mn, 0.0f) : 0.0f;
    mx = finiteSeen ? std::max(mx, 0.0f) : 0.0f;
  }
  s.anyFinite = finiteSeen;
  s.anyNonFinite = nonFinite;
  s.anyNegativeZero = lanes.negativeZero;
  s.allWhole = wantWhole && whole;
  s.min = finiteSeen || nonFinite ? double(mn) : 0.0;
  s.max = finiteSeen || nonFinite ? double(mx) : 0.0;
  if (cells.empty()) s.min = s.max = 0;
  return s;
}


// Whether the type written for a request depends on the cells being whole (see chooseType).
bool wantsWhole(DataType requested) { return requested != DataType::Real && requested != DataType::Rgb24; }

DataType chooseType(const fs::path& file, DataType requested, const CellSummary& s) {
  if (requested == DataType::Real || requested == DataType::Rgb24) return requested;
  if (requested == DataType::Byte && s.allWhole && s.min >= 0 && s.max <= 255) return DataType::Byte;
  if (s.allWhole && s.min >= -32768 && s.max <= 32767) return DataType::Integer;
  // Whole values out of the 16-bit range become real; identifiers beyond the exact range of a
  // 4-byte real would silently merge, so they stop the write.
  if (s.allWhole && (beyondExactWholes(s.min) || beyondExactWholes(s.max)))
    fail(file, inexactIdentifiersText() + " (extremes " + rt(s.min) + " and " + rt(s.max) + ")");
  return DataType::Real;
}

// Cells go to the kernel in blocks of this many; a block's conversion stays in the cache.
constexpr std::size_t kBlockCells = std::size_t(1) << 16;

struct FdCloser {
  int fd = -1;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

void writeAll(int fd, const fs::path& file, const void* data, std::size_t bytes) {
  const char* p = static_cast<const char*>(data);
  while (bytes > 0) {
    const ssize_t put = ::write(fd, p, std::min(bytes, std::size_t(1) << 30));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) fail(file, "write failed (disk full?)");
    p += put;
    bytes -= std::size_t(put);
  }
}

bool allFinite(const float* v, std::size_t n) {
  std::uint32_t bad = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(v[i]);
    bad |= std::uint32_t((bits & 0x7F800000u) == 0x7F800000u);
  }
  return bad == 0;
}

// Binary cells of type T, non-finite cells as 0. Real blocks without a non-finite cell are
// written straight from the cells.
template <class T>
void writeBinaryCells(int fd, const fs::path& file, std::span<const float> cells) {
  std::vector<T> block(std::min(kBlockCells, cells.size()));
  for (std::size_t start = 0; start < cells.size(); start += kBlockCells) {
    const std::size_t m = std::min(kBlockCells, cells.size() - start);
    const float* src = cells.data() + start;
    if constexpr (std::is_same_v<T, float>) {
      if (allFinite(src, m)) {
        writeAll(fd, file, src, m * sizeof(float));
        continue;
      }
    }
    for (std::size_t c = 0; c < m; ++c) {
      block[c] = static_cast<T>(keptCellValue(src[c]));
    }
    writeAll(fd, file, block.data(), m * sizeof(T));
  }
}

void writeRgbCells(int fd, const fs::path& file, std::span<const float> cells) {
  std::vector<std::uint8_t> block(std::min(kBlockCells, cells.size()) * 3);
  for (std::size_t start = 0; start < cells.size(); start += kBlockCells) {
    const std::size_t m = std::min(kBlockCells, cells.size() - start);
    for (std::size_t c = 0; c < m; ++c) {
      float v = cells[start + c];
      auto packed = std::isfinite(v) && v > 0 ? static_cast<std::uint32_t>(std::min(v, 16777215.0f)) : 0u;
      block[3 * c] = std::uint8_t(packed & 0xFF);             // blue
      block[3 * c + 1] = std::uint8_t((packed >> 8) & 0xFF);  // green
      block[3 * c + 2] = std::uint8_t((packed >> 16) & 0xFF); // red
    }
    writeAll(fd, file, block.data(), m * 3);
  }
}

void writeAsciiCells(std::FILE* f, const fs::path& file, DataType type, std::span<const float> cells) {
  std::string buf;
  buf.reserve(1 << 16);
  for (float v : cells) {
    const double d = keptCellValue(v);
    if (type == DataType::Real) {
      buf += rt(d);
    } else {
      char tmp[32];
      auto r = std::to_chars(tmp, tmp + sizeof tmp, static_cast<long long>(d));
      buf.append(tmp, r.ptr);
    }
    buf += "\r\n";
    if (buf.size() > (1 << 16) - 64) {
      if (std::fwrite(buf.data(), 1, buf.size(), f) != buf.size()) fail(file, "write failed (disk full?)");
      buf.clear();
    }
  }
  if (!buf.empty() && std::fwrite(buf.data(), 1, buf.size(), f) != buf.size()) fail(file, "write failed (disk full?)");
}

// Writes cells of a chosen type to `tmp` (the temporary name of `target`).
void writeCellFile(const fs::path& tmp, const fs::path& target, DataType type, bool ascii,
                   std::span<const float> cells) {
  if (ascii) {
    File f(std::fopen(tmp.c_str(), "wb"));
    if (!f) fail(target, "cannot be written: the folder is missing or not writable");
    std::setvbuf(f.get(), nullptr, _IOFBF, 1 << 20);
    writeAsciiCells(f.get(), target, type, cells);
    std::FILE* raw = f.release();
    if (std::fclose(raw) != 0) fail(target, "write failed (disk full?)");
    return;
  }
  FdCloser f{::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
  if (f.fd < 0) fail(target, "cannot be written: the folder is missing or not writable");
  switch (type) {
    case DataType::Byte: writeBinaryCells<std::uint8_t>(f.fd, target, cells); break;
    case DataType::Integer: writeBinaryCells<std::int16_t>(f.fd, target, cells); break;
    case DataType::Real: writeBinaryCells<float>(f.fd, target, cells); break;
    case DataType::Rgb24: writeRgbCells(f.fd, target, cells); break;
  }
  const int fd = std::exchange(f.fd, -1);
  if (::close(fd) != 0) fail(target, "write failed (disk full?)");
}

ExtremeTexts extremesOf(DataType type, std::span<const float> cells, const CellSummary& s) {
  ExtremeTexts e;
  if (type == DataType::Rgb24) {
    int mn[3] = {255, 255, 255}, mx[3] = {0, 0, 0};
    for (float v : cells) {
      auto p = std::isfinite(v) && v > 0 ? static_cast<std::uint32_t>(std::min(v, 16777215.0f)) : 0u;
      int ch[3] = {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
      for (int k = 0; k < 3; ++k) {
        mn[k] = std::min(mn[k], ch[k]);
        mx[k] = std::max(mx[k], ch[k]);
      }
    }
    if (cells.empty()) mn[0] = mn[1] = mn[2] = 0;
    e.min = std::to_string(mn[0]) + " " + std::to_string(mn[1]) + " " + std::to_string(mn[2]);
    e.max = std::to_string(mx[0]) + " " + std::to_string(mx[1]) + " " + std::to_string(mx[2]);
  } else {
    // Cells are 4-byte reals: the shortest text that reads back to the same 4-byte real ("123.456",
    // not the 17 digits of its double), so that a bound read back from the documentation matches
    // the cell it came from.
    e.min = rtCell(float(s.min));
    e.max = rtCell(float(s.max));
  }
  e.dmin = e.min;
  e.dmax = e.max;
  return e;
}

void removeQuietly(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

// Moves the written temporaries into place, data first, as one commit (other writers of the same
// names wait), and drops files of the same names in another case so the output replaces them.
void commitPair(const fs::path& tmpData, const fs::path& data, const fs::path& tmpDoc, const fs::path& doc) {
  try {
    base::commitFiles({{tmpData, data}, {tmpDoc, doc}});
  } catch (const std::exception& e) {
    throw FormatError(e.what());
  }
}

// Writes the cells and the documentation bytes docBytes() gives to temporaries beside their
// files, then moves both into place; when either cannot be written, both temporaries are removed
// and the files as they were stay.
template <class DocBytes>
void writePair(const fs::path& rst, const fs::path& rdc, DataType type, bool ascii, std::span<const float> cells,
               DocBytes docBytes) {
  fs::path tmpData, tmpDoc;
  try {
    tmpData = base::temporaryBeside(rst);
    writeCellFile(tmpData, rst, type, ascii, cells);
    tmpDoc = base::writeTemporaryBeside(rdc, docBytes());
  } catch (const FormatError&) {
    removeQuietly(tmpData);
    removeQuietly(tmpDoc);
    throw;
  } catch (const std::exception& e) {
    removeQuietly(tmpData);
    removeQuietly(tmpDoc);
    fail(rst, e.what());
  }
  commitPair(tmpData, rst, tmpDoc, rdc);
}

// The documentation name written beside a data file: last two characters replaced by "dc".
fs::path docNameFor(const fs::path& dataFile) {
  std::string s = dataFile.string();
  if (s.size() >= 2) s.replace(s.size() - 2, 2, "dc");
  return fs::path(s);
}

RasterDoc rasterDocFrom(const DocLines& d);

// Appends `count` stored cells of type T (little-endian, unaligned) to `cells`, whose capacity
// already holds them: the vector grows one block at a time, so the zeros it writes are still in
// the cache when the cells overwrite them.
template <class T>
void appendStored(std::vector<float>& cells, const unsigned char* p, std::size_t count) {
  while (count > 0) {
    const std::size_t m = std::min(count, kBlockCells);
    const std::size_t old = cells.size();
    cells.resize(old + m);
    float* d = cells.data() + old;
    if constexpr (std::is_same_v<T, float>) {
      std::memcpy(d, p, m * sizeof(float));
    } else {
      for (std::size_t i = 0; i < m; ++i) {
        T v;
        std::memcpy(&v, p + i * sizeof(T), sizeof(T));
        d[i] = float(v);
      }
    }
    p += m * sizeof(T);
    count -= m;
  }
}

// Reads exactly `bytes` from the descriptor; false when the file ends first or reading fails.
bool readAll(int fd, void* data, std::size_t bytes) {
  char* p = static_cast<char*>(data);
  while (bytes > 0) {
    const ssize_t got = ::read(fd, p, std::min(bytes, std::size_t(1) << 30));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    bytes -= std::size_t(got);
  }
  return true;
}

// Reads ASCII cells: any white space between values, exactly cols x rows of them.
void readAsciiCells(const fs::path& rst, std::string_view data, Raster& r) {
  std::size_t expected = r.doc.frame.cellCount();
  r.cells.clear();
  r.cells.reserve(std::min(expected, data.size() / 2 + 1));
  const char* p = data.data();
  const char* end = p + data.size();
  std::size_t line = 1;
  while (true) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\f' || *p == '\v')) {
      if (*p == '\n') ++line;
      ++p;
    }
    if (p >= end) break;
    const char* tokEnd = p;
    while (tokEnd < end && !(*tokEnd == ' ' || *tokEnd == '\t' || *tokEnd == '\r' || *tokEnd == '\n' ||
                             *tokEnd == '\f' || *tokEnd == '\v'))
      ++tokEnd;
    std::string_view tok(p, std::size_t(tokEnd - p));
    auto v = base::parseNumber(tok);
    if (!v)
      fail(rst, "value " + std::to_string(r.cells.size() + 1) + " on line " + std::to_string(line) + " is '" +
                    std::string(tok.substr(0, 40)) + "', not a number");
    if (r.cells.size() == expected)
      fail(rst, "holds more than the " + std::to_string(expected) + " values of its documentation (" +
                    std::to_string(r.doc.frame.cols) + " columns x " + std::to_string(r.doc.frame.rows) + " rows)");
    r.cells.push_back(static_cast<float>(*v));
    p = tokEnd;
  }
  if (r.cells.size() != expected)
    fail(rst, "holds " + std::to_string(r.cells.size()) + " values, its documentation says " +
                  std::to_string(expected) + " (" + std::to_string(r.doc.frame.cols) + " columns x " +
                  std::to_string(r.doc.frame.rows) + " rows)");
}

}  // namespace

std::string inexactIdentifiersText() {
  return "identifiers beyond +-" + rt(kExactWholeLimit) + " cannot be stored exactly in a raster";
}

bool writtenWhole(DataType requested, std::span<const float> cells) {
  return wantsWhole(requested) && summarize(cells, true).allWhole;
}

const char* dataTypeWord(DataType t) {
  switch (t) {
    case DataType::Byte: return "byte";
    case DataType::Integer: return "integer";
    case DataType::Real: return "real";
    case DataType::Rgb24: return "rgb24";
  }
  return "real";
}

bool Frame::sameGrid(const Frame& o) const {
  if (cols != o.cols || rows != o.rows) return false;
  double tx = 1e-6 * std::abs(cellWidth()), ty = 1e-6 * std::abs(cellHeight());
  return std::abs(minX - o.minX) <= tx && std::abs(maxX - o.maxX) <= tx && std::abs(minY - o.minY) <= ty &&
         std::abs(maxY - o.maxY) <= ty;
}

std::string Frame::describe() const {
  return std::to_string(cols) + "x" + std::to_string(rows) + " [" + rt(minX) + " " + rt(maxX) + " " + rt(minY) +
         " " + rt(maxY) + "]";
}

std::optional<std::string> frameProblem(const Frame& f) {
  if (f.cols <= 0 || f.rows <= 0)
    return "a raster needs at least one column and one row (" + std::to_string(f.cols) + "x" +
           std::to_string(f.rows) + ")";
  if (f.cellCount() > kMaxRasterCells)
    return "the frame of " + std::to_string(f.cols) + " columns x " + std::to_string(f.rows) + " rows (" +
           std::to_string(f.cellCount()) + " cells) is above the limit of " + std::to_string(kMaxRasterCells) +
           " cells";
  for (double v : {f.minX, f.maxX, f.minY, f.maxY, f.unitDist})
    if (!std::isfinite(v)) return std::string("the frame holds a number that is not finite");
  if (!(f.minX < f.maxX))
    return "min. X " + rt(f.minX) + " is not below max. X " + rt(f.maxX) + ": the frame has no width";
  if (!(f.minY < f.maxY))
    return "min. Y " + rt(f.minY) + " is not below max. Y " + rt(f.maxY) + ": the frame has no height";
  const double w = f.cellWidth(), h = f.cellHeight();
  if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0))
    return "the cell size of the frame " + f.describe() + " is not a finite number above 0";
  return std::nullopt;
}

fs::path docPathFor(const fs::path& dataFile) {
  fs::path doc = docNameFor(fs::path(base::normalizeSeparators(dataFile.string())));
  try {
    if (auto found = base::resolveExisting(doc.string())) return *found;
  } catch (const std::exception& e) {
    throw FormatError(e.what());
  }
  return doc;
}

RasterDoc readRasterDoc(const fs::path& rdc) {
  if (auto h = held::find(rdc)) return h->raster.doc;
  return rasterDocFrom(DocLines::read(rdc));
}

RasterDoc parseRasterDoc(std::string_view text, const fs::path& name) {
  return rasterDocFrom(DocLines::parse(text, name));
}

Raster parseRaster(const RasterDoc& doc, std::string_view data, const fs::path& name) {
  Raster r;
  r.doc = doc;
  checkFrame(name, doc.frame);
  if (doc.ascii) {
    readAsciiCells(name, data, r);
    return r;
  }
  std::size_t n = doc.frame.cellCount();
  std::uintmax_t expected = std::uintmax_t(n) * std::uintmax_t(bytesPerCell(doc.dataType));
  if (data.size() != expected)
    fail(name, "holds " + std::to_string(data.size()) + " bytes, its documentation needs " + std::to_string(expected));
  base::reserveLarge(r.cells, n);
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  switch (doc.dataType) {
    case DataType::Byte: appendStored<std::uint8_t>(r.cells, p, n); break;
    case DataType::Integer: appendStored<std::int16_t>(r.cells, p, n); break;
    case DataType::Real: appendStored<float>(r.cells, p, n); break;
    case DataType::Rgb24:
      r.cells.resize(n);
      for (std::size_t i = 0; i < n; ++i)
        r.cells[i] = float((std::uint32_t(p[3 * i + 2]) << 16) | (std::uint32_t(p[3 * i + 1]) << 8) | p[3 * i]);
      r.rgb.assign(p, p + 3 * n);
      break;
  }
  return r;
}

namespace {

RasterDoc rasterDocFrom(const DocLines& d) {
  const fs::path& rdc = d.file();
  RasterDoc doc;
  if (auto format = d.get("file format")) {
    std::string f = base::lowerCase(*format);
    if (f.find("vector") != std::string::npos || f.find("values") != std::string::npos)
      fail(rdc, "is the documentation of '" + *format + "', not of a raster");
  }
  doc.title = d.get("file title").value_or("");
  doc.dataType = parseDataType(rdc, d.required("data type"));
  std::string fileType = base::lowerCase(d.required("file type"));
  if (fileType == "packed binary" || fileType == "packed")
    fail(rdc, "packed binary raster files are not supported; save it as binary in the GIS");
  if (fileType == "ascii") doc.ascii = true;
  else if (fileType != "binary") fail(rdc, "unknown file type '" + d.required("file type") + "' (expected binary or ascii)");
  if (doc.ascii && doc.dataType == DataType::Rgb24) fail(rdc, "rgb24 rasters in ascii are not supported");

  Frame& f = doc.frame;
  f.cols = requiredCount(d, "columns");
  f.rows = requiredCount(d, "rows");
  f.minX = requiredNumber(d, "min. X");
  f.maxX = requiredNumber(d, "max. X");
  f.minY = requiredNumber(d, "min. Y");
  f.maxY = requiredNumber(d, "max. Y");
  if (auto rs = d.get("ref. system"); rs && !rs->empty()) f.refSystem = bareRefSystem(*rs);
  if (auto ru = d.get("ref. units"); ru && !ru->empty()) f.refUnits = canonicalUnits(*ru);
  if (auto ud = d.get("unit dist.")) {
    auto v = base::parseNumber(*ud);
    if (!v || *v <= 0) fail(rdc, "line 'unit dist.' holds '" + *ud + "', not a number above 0");
    f.unitDist = *v;
  }
  if (auto problem = frameProblem(f)) fail(rdc, *problem);
  doc.posError = d.get("pos'n error").value_or("unknown");
  doc.minValue = optionalNumber(d, "min. value").value_or(0);
  doc.maxValue = optionalNumber(d, "max. value").value_or(0);
  doc.displayMin = optionalNumber(d, "display min").value_or(doc.minValue);
  doc.displayMax = optionalNumber(d, "display max").value_or(doc.maxValue);
  doc.valueUnits = d.get("value units").value_or("unknown");
  doc.valueError = d.get("value error").value_or("unknown");
  doc.flagValue = d.get("flag value").value_or("none");
  doc.flagDefn = d.get("flag def'n").value_or("none");

  for (std::size_t i = 0; i < d.size(); ++i) {
    const std::string& k = d.key(i);
    if (isLegendKey(k)) {
      long long code = 0;
      std::string_view digits = std::string_view(k).substr(4);
      std::from_chars(digits.data(), digits.data() + digits.size(), code);
      std::string lab = d.label(i);
      if (lab.find('-') != std::string::npos) code = -code;
      doc.legend.emplace_back(code, d.value(i));
    } else if (k.empty() || !isKnownRasterKey(k)) {
      if (!d.line(i).empty()) doc.extraLines.push_back(d.line(i));
    }
  }
  return doc;
}

}  // namespace

namespace {

// A raster's data file and its documentation, found as readRaster finds them.
struct RasterFiles {
  fs::path rst, rdc;
};

RasterFiles locateRaster(const fs::path& rstIn) {
  fs::path rst(base::normalizeSeparators(rstIn.string()));
  try {
    if (auto found = base::resolveExisting(rst.string())) rst = *found;
  } catch (const std::exception& e) {
    throw FormatError(e.what());
  }
  std::string ext = base::lowerCase(rst.extension().string());
  if (ext == ".img" || ext == ".doc")
    fail(rst, "rasters of the old .img/.doc pair are not supported; convert it to .rst in the GIS");
  std::error_code ec;
  if (!fs::exists(rst, ec)) fail(rst, "raster file not found");
  if (!fs::is_regular_file(rst, ec)) fail(rst, "is not a file");
  fs::path rdc = docPathFor(rst);
  if (!fs::exists(rdc, ec)) fail(rst, "its documentation file '" + rdc.filename().string() + "' is missing");
  if (!fs::is_regular_file(rdc, ec)) fail(rst, "its documentation file '" + rdc.filename().string() + "' is not a file");
  return {rst, rdc};
}

// Opens the data file and checks its size against the documentation before any cell is held:
// binary cells need exactly columns x rows x the type's bytes; ascii cells, when `asciiLength`
// asks (the cells will not be read to count them), at least one character and one separator per
// value. Returns the open descriptor.
int openCheckedData(const fs::path& rst, const RasterDoc& doc, bool asciiLength) {
  int fd = -1;
  try {
    fd = base::openRegularForReading(rst);
  } catch (const std::exception& e) {
    throw FormatError(e.what());
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    fail(rst, "cannot read its size");
  }
  const Frame& f = doc.frame;
  const std::uintmax_t size = std::uintmax_t(st.st_size), n = f.cellCount();
  if (doc.ascii) {
    if (asciiLength && size < 2 * n - 1) {
      ::close(fd);
      fail(rst, "holds " + std::to_string(size) + " bytes, too few for the " + std::to_string(n) +
                    " ascii values of its documentation (" + std::to_string(f.cols) + " columns x " +
                    std::to_string(f.rows) + " rows)");
    }
    return fd;
  }
  const std::uintmax_t expected = n * std::uintmax_t(bytesPerCell(doc.dataType));
  if (size != expected) {
    ::close(fd);
    fail(rst, "holds " + std::to_string(size) + " bytes, its documentation (" + std::to_string(f.cols) +
                  " columns x " + std::to_string(f.rows) + " rows of " + dataTypeWord(doc.dataType) + ") needs " +
                  std::to_string(expected));
  }
  return fd;
}

}  // namespace

RasterDoc readRasterFrame(const fs::path& rstIn) {
  if (auto h = held::find(rstIn)) return h->raster.doc;
  const RasterFiles files = locateRaster(rstIn);
  RasterDoc doc = readRasterDoc(files.rdc);
  ::close(openCheckedData(files.rst, doc, true));
  return doc;
}

Raster readRaster(const fs::path& rstIn) {
  if (auto h = held::find(rstIn)) {
    Raster r;
    r.doc = h->raster.doc;
    r.cells = held::cellsFor(rstIn, h);
    return r;
  }
  const RasterFiles files = locateRaster(rstIn);
  const fs::path& rst = files.rst;
  Raster r;
  r.doc = readRasterDoc(files.rdc);
  const Frame& f = r.doc.frame;
  const std::size_t n = f.cellCount();
  File file(::fdopen(openCheckedData(rst, r.doc, false), "rb"));
  if (!file) fail(rst, "cannot be opened for reading");

  if (r.doc.ascii) {
    std::string data;
    char buf[1 << 16];
    for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, file.get())) > 0;) data.append(buf, got);
    if (std::ferror(file.get())) fail(rst, "read failed");
    readAsciiCells(rst, data, r);
    return r;
  }

  base::reserveLarge(r.cells, n);  // a 6000 x 6000 real raster is 144 MB
  const int fd = ::fileno(file.get());  // nothing read through the stream yet
  auto readExact = [&](void* dst, std::size_t bytes) {
    if (!readAll(fd, dst, bytes)) fail(rst, "read failed (file shorter than expected)");
  };
  switch (r.doc.dataType) {
    case DataType::Real:
      // Straight into the cells, one block at a time (see appendStored).
      for (std::size_t start = 0; start < n; start += kBlockCells) {
        const std::size_t m = std::min(kBlockCells, n - start);
        r.cells.resize(start + m);
        readExact(r.cells.data() + start, m * sizeof(float));
      }
      break;
    case DataType::Integer:
    case DataType::Byte: {
      const std::size_t size = r.doc.dataType == DataType::Integer ? 2 : 1;
      std::vector<unsigned char> block(std::min(kBlockCells, n) * size);
      for (std::size_t start = 0; start < n; start += kBlockCells) {
        const std::size_t m = std::min(kBlockCells, n - start);
        readExact(block.data(), m * size);
        if (size == 2) appendStored<std::int16_t>(r.cells, block.data(), m);
        else appendStored<std::uint8_t>(r.cells, block.data(), m);
      }
      break;
    }
    case DataType::Rgb24: {
      r.cells.resize(n);
      r.rgb.resize(n * 3);
      readExact(r.rgb.data(), n * 3);
      for (std::size_t i = 0; i < n; ++i)
        r.cells[i] = float((std::uint32_t(r.rgb[3 * i + 2]) << 16) | (std::uint32_t(r.rgb[3 * i + 1]) << 8) |
                           r.rgb[3 * i]);
      break;
    }
  }
  return r;
}

RasterBlocks::RasterBlocks(const fs::path& rstIn) {
  if (auto h = held::find(rstIn)) {
    if (h->taken) fail(rstIn, "internal error: its cells were read once as the last time");
    doc_ = h->raster.doc;
    wholeData_ = h->raster.cells.data();
    held_ = std::move(h);
    return;
  }
  const RasterFiles files = locateRaster(rstIn);
  rst_ = files.rst;
  doc_ = readRasterDoc(files.rdc);
  if (doc_.ascii || doc_.dataType == DataType::Rgb24) {
    Raster r = readRaster(rst_);
    doc_ = std::move(r.doc);
    whole_ = std::move(r.cells);
    return;
  }
  fd_ = openCheckedData(rst_, doc_, false);
}

RasterBlocks::~RasterBlocks() {
  if (fd_ >= 0) ::close(fd_);
}

std::span<const float> RasterBlocks::next(std::size_t max) {
  const std::size_t n = doc_.frame.cellCount();
  const std::size_t m = std::min(max, n - done_);
  if (m == 0) return {};
  if (fd_ < 0) {
    std::span<const float> out((held_ ? wholeData_ : whole_.data()) + done_, m);
    done_ += m;
    return out;
  }
  cells_.resize(m);
  if (doc_.dataType == DataType::Real) {
    if (!readAll(fd_, cells_.data(), m * sizeof(float))) fail(rst_, "read failed (file shorter than expected)");
  } else {
    const std::size_t size = doc_.dataType == DataType::Integer ? 2 : 1;
    raw_.resize(m * size);
    if (!readAll(fd_, raw_.data(), m * size)) fail(rst_, "read failed (file shorter than expected)");
    cells_.clear();
    if (size == 2) appendStored<std::int16_t>(cells_, raw_.data(), m);
    else appendStored<std::uint8_t>(cells_, raw_.data(), m);
  }
  done_ += m;
  return cells_;
}

namespace {

// A write worked out: the type, and the documentation bytes of the file.
struct PlannedWrite {
  fs::path rst;
  DataType type;
  CellSummary summary;
  std::string docBytes;
};

PlannedWrite planWrite(const fs::path& rstIn, const Frame& frame, DataType requested, std::span<const float> cells,
                       const WriteOptions& options) {
  fs::path rst(base::normalizeSeparators(rstIn.string()));
  checkFrame(rst, frame);
  if (cells.size() != frame.cellCount())
    fail(rst, "internal error: " + std::to_string(cells.size()) + " cells given for a " + frame.describe() + " frame");
  if (options.ascii && requested == DataType::Rgb24) fail(rst, "rgb24 rasters cannot be written as ascii");

  CellSummary s = summarize(cells, wantsWhole(requested));
  DataType type = chooseType(rst, requested, s);

  RasterDoc doc;
  doc.title = options.title;
  doc.dataType = type;
  doc.ascii = options.ascii;
  doc.frame = frame;
  doc.frame.refSystem = bareRefSystem(frame.refSystem.empty() ? std::string("plane") : frame.refSystem);
  doc.valueUnits = options.valueUnits.empty() ? std::string("unknown") : options.valueUnits;
  doc.legend = options.legend;
  ExtremeTexts ext = extremesOf(type, cells, s);
  return {rst, type, s, base::textLinesBytes(rasterDocLines(doc, ext))};
}

}  // namespace

DataType writeRaster(const fs::path& rstIn, const Frame& frame, DataType requested, std::span<const float> cells,
                     const WriteOptions& options) {
  PlannedWrite w = planWrite(rstIn, frame, requested, cells, options);
  if (held::holds(w.rst, options, requested)) {
    std::vector<float> copy = held::takeBuffer(cells.size());
    held::copyCells(cells, copy);
    held::put(w.rst, w.type, std::move(w.docBytes), std::move(copy), w.summary.anyNonFinite,
              w.summary.anyNegativeZero);
    return w.type;
  }
  if (!options.ascii && w.type != DataType::Rgb24 && held::active()) {
    std::vector<float> copy = held::takeBuffer(cells.size());
    held::copyCells(cells, copy);
    if (held::writeBehind(w.rst, w.type, w.docBytes, std::move(copy))) return w.type;
  }
  writePair(w.rst, docNameFor(w.rst), w.type, options.ascii, cells, [&] { return w.docBytes; });
  return w.type;
}

DataType writeRaster(const fs::path& rstIn, const Frame& frame, DataType requested, std::vector<float>&& cells,
                     const WriteOptions& options) {
  PlannedWrite w = planWrite(rstIn, frame, requested, cells, options);
  if (held::holds(w.rst, options, requested)) {
    held::put(w.rst, w.type, std::move(w.docBytes), std::move(cells), w.summary.anyNonFinite,
              w.summary.anyNegativeZero);
    return w.type;
  }
  if (!options.ascii && w.type != DataType::Rgb24 && held::writeBehind(w.rst, w.type, w.docBytes, std::move(cells)))
    return w.type;
  writePair(w.rst, docNameFor(w.rst), w.type, options.ascii, cells, [&] { return w.docBytes; });
  held::giveBuffer(std::move(cells));
  return w.type;
}

void held::writeFiles(const fs::path& rst, DataType type, std::span<const float> cells, const std::string& docBytes) {
  writePair(rst, docNameFor(rst), type, false, cells, [&] { return docBytes; });
}

void held::writeFilesThen(const fs::path& rst, DataType type, std::span<const float> cells,
                          const std::function<std::string()>& docBytes) {
  writePair(rst, docNameFor(rst), type, false, cells, docBytes);
}

void writeRasterDoc(const fs::path& rdcIn, const RasterDoc& doc) {
  fs::path rdc(base::normalizeSeparators(rdcIn.string()));
  held::materialize(rdc);  // the new documentation goes with the cells on disk
  checkFrame(rdc, doc.frame);
  ExtremeTexts ext{rt(doc.minValue), rt(doc.maxValue), rt(doc.displayMin), rt(doc.displayMax)};
  try {
    base::writeTextLines(rdc, rasterDocLines(doc, ext));
  } catch (const std::exception& e) {
    fail(rdc, e.what());
  }
  base::removeCaseVariants(rdc);
}

DataType rewriteRaster(const fs::path& rstIn, DataType requested, std::span<const float> cells) {
  fs::path rst(base::normalizeSeparators(rstIn.string()));
  try {
    if (auto found = base::resolveExisting(rst.string())) rst = *found;
  } catch (const std::exception& e) {
    throw FormatError(e.what());
  }
  fs::path rdc = docPathFor(rst);
  RasterDoc old = readRasterDoc(rdc);
  DocLines d = DocLines::read(rdc);
  if (cells.size() != old.frame.cellCount())
    fail(rst, "internal error: " + std::to_string(cells.size()) + " cells given for its " + old.frame.describe() +
                  " frame");
  CellSummary s = summarize(cells, wantsWhole(requested));
  DataType type = chooseType(rst, requested, s);
  if (old.ascii && type == DataType::Rgb24) fail(rst, "rgb24 rasters cannot be written as ascii");
  ExtremeTexts ext = extremesOf(type, cells, s);

  // Display limits follow the new extremes only where they were the old ones: a stretch set by
  // hand survives.
  auto oldMin = d.get("min. value"), oldMax = d.get("max. value");
  auto oldDmin = d.get("display min"), oldDmax = d.get("display max");
  d.set("data type", dataTypeWord(type));
  if (std::size_t i = d.find("min. value"); i != DocLines::npos) d.setValue(i, ext.min);
  if (std::size_t i = d.find("max. value"); i != DocLines::npos) d.setValue(i, ext.max);
  if (std::size_t i = d.find("display min"); i != DocLines::npos && oldDmin == oldMin) d.setValue(i, ext.dmin);
  if (std::size_t i = d.find("display max"); i != DocLines::npos && oldDmax == oldMax) d.setValue(i, ext.dmax);

  writePair(rst, rdc, type, old.ascii, cells, [&] { return d.bytes(); });
  return type;
}

}  // namespace gis
