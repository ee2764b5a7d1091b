#include "platform/gis/mapview/style.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/base/files.hpp"

namespace gis {

namespace {

std::string lower(std::string_view s) { return base::lowerCase(s); }

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Colours evenly spaced over the 256 entries, linearly between them.
Palette evenRamp(const std::vector<Rgb>& stops) {
  Palette p;
  const std::size_t n = stops.size();
  for (int i = 0; i < 256; ++i) {
    const double t = i / 255.0 * double(n - 1);
    const std::size_t k = std::min(n - 2, std::size_t(t));
    const double f = t - double(k);
    auto mix = [&](std::uint8_t a, std::uint8_t b) { return std::uint8_t(std::lround(a + (b - a) * f)); };
    p.colours[std::size_t(i)] = {mix(stops[k].r, stops[k + 1].r), mix(stops[k].g, stops[k + 1].g),
                                 mix(stops[k].b, stops[k + 1].b)};
  }
  return p;
}

Rgb darker(Rgb c) { return {std::uint8_t(c.r * 0.45), std::uint8_t(c.g * 0.45), std::uint8_t(c.b * 0.45)}; }

std::optional<Rgb> colourLetter(char c) {
  switch (c) {
    case 'b': return Rgb{30, 70, 200};
    case 'k': return Rgb{0, 0, 0};
    case 'r': return Rgb{210, 30, 30};
    case 'g': return Rgb{30, 160, 50};
    case 'w': return Rgb{255, 255, 255};
    case 'y': return Rgb{250, 220, 40};
    case 'p': return Rgb{130, 40, 160};
    case 'o': return Rgb{245, 140, 20};
    default: return std::nullopt;
  }
}

// Palettes described by their names alone.
std::optional<Palette> derivedPalette(const std::string& n) {
  if (startsWith(n, "unipolarw")) {
    if (auto c = colourWord(n.substr(9))) return evenRamp({{255, 255, 255}, *c, darker(*c)});
  } else if (startsWith(n, "unipolar")) {
    if (auto c = colourWord(n.substr(8))) return evenRamp({{255, 255, 255}, *c, darker(*c)});
  } else if (startsWith(n, "bipolar") && n.size() > 8) {
    std::vector<Rgb> stops;
    for (char ch : n.substr(7)) {
      auto c = colourLetter(ch);
      if (!c) return std::nullopt;
      stops.push_back(*c);
    }
    return evenRamp(stops);
  } else if (startsWith(n, "uni")) {
    if (auto c = colourWord(n.substr(3))) {
      Palette p;
      p.colours.fill(*c);
      return p;
    }
  }
  return std::nullopt;
}

std::string withoutExtension(std::string_view name) {
  std::string n(name);
  const auto dot = n.rfind('.');
  if (dot != std::string::npos) {
    const std::string ext = lower(n.substr(dot));
    if (ext == ".smp" || ext == ".sm0" || ext == ".sm1" || ext == ".sm2") n.resize(dot);
  }
  return n;
}

// The colour part of a symbol name: "UniformRed", "UniRed" or a palette name ("Qual", "QualW").
bool readBody(const std::string& original, std::string body, VectorStyle& style,
              const std::vector<fs::path>& folders) {
  const std::string lb = lower(body);
  if (startsWith(lb, "uniform") || startsWith(lb, "uni")) {
    const std::size_t skip = startsWith(lb, "uniform") ? 7 : 3;
    if (auto c = colourWord(lb.substr(skip))) {
      style.colour = *c;
      style.graduated = false;
      return true;
    }
  }
  std::string found;
  auto palette = findNamedPalette(body, folders, &found);
  // "QualW": the palette name followed by the width marker of wide lines.
  if (!palette && lb.size() > 1 && lb.back() == 'w') {
    body.pop_back();
    palette = findNamedPalette(body, folders, &found);
  }
  if (!palette) return false;
  style.graduated = true;
  style.palette = *palette;
  style.paletteName = found;
  style.qualitative = base::equalsNoCase(found, "qual");
  (void)original;
  return true;
}

}  // namespace

std::optional<Rgb> colourWord(std::string_view word) {
  static const std::pair<const char*, Rgb> words[] = {
      {"black", {0, 0, 0}},        {"white", {255, 255, 255}},  {"red", {220, 20, 20}},
      {"green", {20, 150, 40}},    {"blue", {20, 60, 220}},     {"yellow", {250, 220, 0}},
      {"purple", {130, 40, 160}},  {"orange", {245, 130, 0}},   {"grey", {128, 128, 128}},
      {"gray", {128, 128, 128}},   {"brown", {130, 80, 30}},    {"cyan", {0, 200, 220}},
      {"magenta", {220, 0, 200}},  {"pink", {245, 150, 190}},
  };
  const std::string w = lower(word);
  for (const auto& [name, rgb] : words)
    if (w == name) return rgb;
  return std::nullopt;
}

std::optional<Palette> findNamedPalette(std::string_view name, const std::vector<fs::path>& folders,
                                        std::string* foundName) {
  const std::string bare = withoutExtension(name);
  if (bare.empty()) return std::nullopt;
  if (auto file = findPaletteFile(bare, folders)) {
    try {
      Palette p = readPalette(*file);
      if (foundName) *foundName = file->stem().string();
      return p;
    } catch (const std::exception&) {
      // An unreadable palette file of the user's folders gives way to ours of the same name.
    }
  }
  for (const std::string& shipped : shippedPaletteNames())
    if (base::equalsNoCase(shipped, bare)) {
      if (foundName) *foundName = shipped;
      return shippedPalette(shipped);
    }
  if (auto p = derivedPalette(lower(bare))) {
    if (foundName) *foundName = bare;
    return p;
  }
  return std::nullopt;
}

Palette rasterPalette(std::string_view name, const std::vector<fs::path>& folders, std::string* chosenName,
                      std::string* warning) {
  const std::string bare = withoutExtension(name);
  std::string found;
  if (!bare.empty() && !base::equalsNoCase(bare, "default")) {
    if (auto p = findNamedPalette(bare, folders, &found)) {
      if (chosenName) *chosenName = found;
      return *p;
    }
    if (warning) *warning = "palette '" + std::string(name) + "' not found; shown with 'Quant'";
  }
  if (chosenName) *chosenName = "Quant";
  return *shippedPalette("Quant");
}

VectorStyle defaultVectorStyle(ObjectType type) {
  VectorStyle s;
  switch (type) {
    case ObjectType::Point: s.colour = {180, 0, 0}; s.size = 2; break;
    case ObjectType::Line: s.colour = {0, 40, 160}; s.size = 1; break;
    case ObjectType::Polygon: s.colour = {0, 0, 0}; s.size = 1; break;
  }
  return s;
}

VectorStyle vectorStyle(std::string_view symbol, ObjectType type, const std::vector<fs::path>& folders,
                        std::string* warning) {
  const std::string original(symbol);
  const std::string name = withoutExtension(symbol);
  const std::string ln = lower(name);
  VectorStyle style = defaultVectorStyle(type);
  if (ln.empty() || ln == "default") return style;

  auto fail = [&] {
    if (warning) *warning = "symbol '" + original + "' not understood; default style used";
    return defaultVectorStyle(type);
  };

  std::string body = name;
  std::string lbody = ln;
  bool explicitFill = false, explicitOutline = false;
  if (startsWith(ln, "pnt_") || startsWith(ln, "pnt")) {
    std::size_t i = startsWith(ln, "pnt_") ? 4 : 3;
    // The marker shape code ("C04", "C08"): every marker is drawn as a disc.
    if (i < ln.size() && std::isalpha(static_cast<unsigned char>(ln[i])) && i + 2 < ln.size() &&
        std::isdigit(static_cast<unsigned char>(ln[i + 1])) && std::isdigit(static_cast<unsigned char>(ln[i + 2])))
      i += 3;
    body = name.substr(i);
  } else if (startsWith(ln, "line")) {
    std::string rest = ln.substr(4);
    std::size_t skip = 4;
    if (startsWith(rest, "sld") || startsWith(rest, "wde")) skip += 3;
    else if (startsWith(rest, "dsh") || startsWith(rest, "dot")) skip += 3, style.dashed = true;
    body = name.substr(skip);
  } else if (startsWith(ln, "poly")) {
    std::string rest = ln.substr(4);
    std::size_t skip = 4;
    if (startsWith(rest, "out")) skip += 3, explicitOutline = true;
    else if (startsWith(rest, "sld")) skip += 3, explicitFill = true;
    body = name.substr(skip);
  }
  lbody = lower(body);

  // A trailing number is the size or width.
  std::size_t digits = body.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(body[digits - 1]))) --digits;
  if (digits < body.size()) {
    style.size = std::clamp(std::stoi(body.substr(digits, 3)), 1, 12);
    body.resize(digits);
  } else {
    style.size = type == ObjectType::Point ? 2 : 1;
  }
  if (body.empty() || !readBody(original, body, style, folders)) return fail();

  if (type == ObjectType::Polygon) {
    // Graduated colours fill; one colour outlines unless the name asks for a solid fill, so that
    // a layer added over another does not hide it.
    style.fill = explicitFill || (style.graduated && !explicitOutline);
  }
  return style;
}

}  // namespace gis
