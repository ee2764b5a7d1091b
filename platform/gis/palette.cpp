// Palettes (.smp). Layout: formats.md 1.8. The shipped palettes are our own colour ramps.
#include "platform/gis/palette.hpp"

#include <algorithm>
#include <cmath>

#include "platform/base/files.hpp"
#include "platform/gis/errors.hpp"

namespace gis {

namespace {

constexpr std::size_t kHeader = 18;

struct Stop {
  double at;  // 0..1
  Rgb colour;
};

// Linear interpolation between colour stops over the 256 indices.
Palette ramp(std::initializer_list<Stop> stops) {
  Palette p;
  const std::vector<Stop> s(stops);
  for (int i = 0; i < 256; ++i) {
    const double t = i / 255.0;
    std::size_t k = 0;
    while (k + 2 < s.size() && t > s[k + 1].at) ++k;
    const Stop& a = s[k];
    const Stop& b = s[k + 1];
    const double f = std::clamp((t - a.at) / (b.at - a.at), 0.0, 1.0);
    auto mix = [&](std::uint8_t x, std::uint8_t y) { return std::uint8_t(std::lround(x + (y - x) * f)); };
    p.colours[i] = {mix(a.colour.r, b.colour.r), mix(a.colour.g, b.colour.g), mix(a.colour.b, b.colour.b)};
  }
  return p;
}

Palette uniform(Rgb c) {
  Palette p;
  p.colours.fill(c);
  return p;
}

Rgb hsv(double h, double s, double v) {
  h = std::fmod(h, 1.0) * 6.0;
  const int sector = int(h);
  const double f = h - sector;
  const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  double r = v, g = t, b = p;
  switch (sector) {
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    case 5: r = v, g = p, b = q; break;
    default: break;
  }
  auto byte = [](double x) { return std::uint8_t(std::lround(std::clamp(x, 0.0, 1.0) * 255)); };
  return {byte(r), byte(g), byte(b)};
}

// Categories: index 0 black (background), then hues a golden angle apart so that neighbouring codes
// never look alike, in three alternating strengths.
Palette qualitative() {
  Palette p;
  const double golden = 0.6180339887498949;
  for (int i = 1; i < 256; ++i) {
    const double sat[3] = {0.85, 0.55, 1.0};
    const double val[3] = {0.95, 0.85, 0.7};
    p.colours[i] = hsv(0.05 + i * golden, sat[i % 3], val[(i / 3) % 3]);
  }
  return p;
}

struct Shipped {
  const char* name;
  Palette (*make)();
};

const Shipped kShipped[] = {
    {"Quant", [] { return ramp({{0, {20, 20, 120}}, {0.2, {30, 90, 220}}, {0.4, {40, 190, 200}},
                               {0.6, {90, 200, 70}}, {0.8, {245, 215, 50}}, {1, {200, 25, 25}}}); }},
    {"Qual", qualitative},
    {"Grey", [] { return ramp({{0, {0, 0, 0}}, {1, {255, 255, 255}}}); }},
    {"UnipolarWblue", [] { return ramp({{0, {255, 255, 255}}, {0.35, {170, 200, 240}}, {0.7, {30, 90, 200}},
                                       {1, {5, 25, 100}}}); }},
    {"UnipolarWred", [] { return ramp({{0, {255, 255, 255}}, {0.35, {250, 180, 160}}, {0.7, {220, 50, 40}},
                                      {1, {110, 0, 0}}}); }},
    {"NDVI", [] { return ramp({{0, {120, 70, 30}}, {0.25, {200, 170, 100}}, {0.45, {240, 230, 120}},
                              {0.65, {130, 200, 80}}, {0.85, {20, 120, 30}}, {1, {0, 60, 10}}}); }},
    {"Health", [] { return ramp({{0, {0, 150, 60}}, {0.4, {250, 230, 60}}, {0.7, {240, 130, 30}},
                                {1, {190, 20, 20}}}); }},
    {"UniBlack", [] { return uniform({0, 0, 0}); }},
    {"UniWhite", [] { return uniform({255, 255, 255}); }},
    {"UniRed", [] { return uniform({255, 0, 0}); }},
};

std::string stripSmp(std::string_view name) {
  std::string n(name);
  if (n.size() >= 4 && base::equalsNoCase(std::string_view(n).substr(n.size() - 4), ".smp")) n.resize(n.size() - 4);
  return n;
}

}  // namespace

Palette parsePalette(std::string_view bytes, const std::string& name) {
  if (bytes.size() < kHeader + 3)
    throw FormatError("palette file " + name + ": " + std::to_string(bytes.size()) +
                      " bytes, too short to hold a colour");
  Palette p;
  const std::size_t n = std::min<std::size_t>(256, (bytes.size() - kHeader) / 3);
  for (std::size_t i = 0; i < n; ++i) {
    const auto* c = reinterpret_cast<const unsigned char*>(bytes.data() + kHeader + 3 * i);
    p.colours[i] = {c[0], c[1], c[2]};
  }
  return p;
}

Palette readPalette(const fs::path& smp) {
  const auto found = base::resolveExisting(smp.string());
  if (!found) throw FormatError("palette file " + smp.string() + " not found");
  std::string bytes;
  try {
    bytes = base::readFileBytes(*found);
  } catch (const std::exception& e) {
    throw FormatError(e.what());
  }
  return parsePalette(bytes, found->string());
}

std::string paletteBytes(const Palette& palette) {
  std::string out = "[Idrisi]";
  for (unsigned char b : {1, 11, 8, 18, 255, 0, 0, 0, 255, 0}) out.push_back(char(b));
  for (const Rgb& c : palette.colours) {
    out.push_back(char(c.r));
    out.push_back(char(c.g));
    out.push_back(char(c.b));
  }
  return out;
}

void writePalette(const fs::path& smp, const Palette& palette) {
  try {
    base::writeFileAtomically(smp, paletteBytes(palette));
  } catch (const std::exception& e) {
    throw FormatError(e.what());
  }
}

Rgb paletteColour(const Palette& palette, double value, double displayMin, double displayMax) {
  if (std::isnan(value)) return palette.colours[0];
  if (!(displayMax > displayMin)) return palette.colours[value > displayMin ? 255 : 0];
  const double t = (value - displayMin) / (displayMax - displayMin) * 255.0;
  const long index = std::lround(std::clamp(t, 0.0, 255.0));
  return palette.colours[std::size_t(index)];
}

std::vector<std::string> shippedPaletteNames() {
  std::vector<std::string> names;
  for (const Shipped& s : kShipped) names.push_back(s.name);
  return names;
}

std::optional<Palette> shippedPalette(std::string_view name) {
  const std::string bare = stripSmp(name);
  for (const Shipped& s : kShipped)
    if (base::equalsNoCase(bare, s.name)) return s.make();
  return std::nullopt;
}

std::optional<fs::path> findPaletteFile(std::string_view name, const std::vector<fs::path>& folders) {
  const std::string file = stripSmp(name) + ".smp";
  for (const fs::path& folder : folders) {
    if (folder.empty()) continue;
    if (auto found = base::resolveExisting((folder / file).string()); found && fs::is_regular_file(*found))
      return found;
  }
  return std::nullopt;
}

}  // namespace gis
