// Reference systems: .ref files read by label, the names that stand for them, PROJ definitions.
// Layout and decisions: formats.md 1.7.
#include "platform/gis/refsys.hpp"

#include <cstdio>
#include <sstream>

#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/doclines.hpp"
#include "platform/gis/errors.hpp"

namespace gis {

namespace {

// WGS 84 as published: a = 6378137 m, 1/f = 298.257223563.
constexpr double kWgs84A = 6378137.0;
constexpr double kWgs84InvF = 298.257223563;
const double kWgs84B = kWgs84A * (1.0 - 1.0 / kWgs84InvF);

std::string num(double v) { return base::formatRoundTrip(v); }

std::string trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return std::string(s);
}

bool endsWithNoCase(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && base::equalsNoCase(s.substr(s.size() - tail.size()), tail);
}

// "utm-NNx" with NN in 1..60 (one or two digits) and x n or s, any case: the zone and hemisphere.
bool parseUtm(std::string_view s, int& zone, char& hemi) {
  if (s.size() < 6 || s.size() > 7 || !base::equalsNoCase(s.substr(0, 4), "utm-")) return false;
  const std::string_view digits = s.substr(4, s.size() - 5);
  zone = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return false;
    zone = zone * 10 + (ch - '0');
  }
  const char h = s.back();
  if (h == 'n' || h == 'N') hemi = 'n';
  else if (h == 's' || h == 'S') hemi = 's';
  else return false;
  return zone >= 1 && zone <= 60;
}

std::string utmName(int zone, char hemi) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "utm-%02d%c", zone, hemi);
  return buf;
}

// Lower-case ASCII and the Latin-1 letters the projection names use ("Carrée").
std::string projectionKey(std::string_view name) {
  std::string k = base::lowerCase(trimmed(name));
  for (const auto& [from, to] : {std::pair{"\xc3\xa9", "e"}, std::pair{"\xc3\x89", "e"},
                                 std::pair{"\xc3\xbc", "u"}, std::pair{"\xc3\x9c", "u"}})
    for (std::string::size_type p; (p = k.find(from)) != std::string::npos;) k.replace(p, 2, to);
  return k;
}

}  // namespace

bool RefSystem::isPlane() const { return base::equalsNoCase(trimmed(projection), "plane"); }
bool RefSystem::isGeographic() const { return base::equalsNoCase(trimmed(projection), "none"); }

// ---------------------------------------------------------------------------------------------
// Names

std::string canonicalRefName(std::string_view text) {
  std::string t = trimmed(base::normalizeSeparators(text));
  // "lat/long" holds a "/" that is no folder separator.
  for (const char* latlong : {"lat/long", "lat/long.ref"})
    if (endsWithNoCase(t, latlong) && (t.size() == std::string_view(latlong).size() ||
                                      t[t.size() - std::string_view(latlong).size() - 1] == '/'))
      return "latlong";
  if (const auto slash = t.rfind('/'); slash != std::string::npos) t = t.substr(slash + 1);
  if (endsWithNoCase(t, ".ref")) t.resize(t.size() - 4);
  t = trimmed(t);
  if (base::equalsNoCase(t, "plane")) return "plane";
  if (base::equalsNoCase(t, "latlong")) return "latlong";
  int zone;
  char hemi;
  if (parseUtm(t, zone, hemi)) return utmName(zone, hemi);
  return t;
}

std::optional<RefSystem> builtinRefSystem(std::string_view canonicalName) {
  RefSystem r;
  r.deltaX = r.deltaY = r.deltaZ = 0;
  if (canonicalName == "plane") {
    r.title = "plane";
    r.projection = "plane";
    r.datum = "none";
    r.ellipsoid = "none";
    r.units = "m";
    return r;
  }
  r.datum = "WGS84";
  r.ellipsoid = "WGS 84";
  r.majorAxis = kWgs84A;
  r.minorAxis = kWgs84B;
  if (canonicalName == "latlong") {
    r.title = "latitude/longitude, WGS 84";
    r.projection = "none";
    r.units = "deg";
    return r;
  }
  int zone;
  char hemi;
  if (canonicalName.size() == 7 && parseUtm(canonicalName, zone, hemi) && utmName(zone, hemi) == canonicalName) {
    r.title = "UTM zone " + std::to_string(zone) + (hemi == 'n' ? " north" : " south") + ", WGS 84";
    r.projection = "Transverse Mercator";
    r.originLong = 6.0 * zone - 183.0;
    r.originLat = 0;
    r.originX = 500000;
    r.originY = hemi == 'n' ? 0 : 10000000;
    r.scale = 0.9996;
    r.units = "m";
    return r;
  }
  return std::nullopt;
}

std::vector<std::string> shippedRefNames() {
  std::vector<std::string> names = {"latlong", "plane"};
  for (char hemi : {'n', 's'})
    for (int zone = 1; zone <= 60; ++zone) names.push_back(utmName(zone, hemi));
  return names;
}

// ---------------------------------------------------------------------------------------------
// Reading and writing

RefSystem parseRefSystem(std::string_view bytes, const std::string& name) {
  const DocLines lines = DocLines::parse(bytes, name);
  auto bad = [&](const std::string& label, const std::string& value) {
    return FormatError("reference system file " + name + ": '" + label + "' is not valid: '" + value + "'");
  };
  auto number = [&](const char* label, double fallback) {
    const auto t = lines.get(label);
    if (!t) return fallback;
    const auto v = base::parseNumber(*t);
    if (!v) throw bad(label, *t);
    return *v;
  };
  RefSystem r;
  r.projection = lines.get("projection").value_or("");
  if (r.projection.empty())
    throw FormatError("reference system file " + name + ": line 'projection' is missing or empty");
  r.title = lines.get("ref. system").value_or("");
  r.datum = lines.get("datum").value_or("");
  if (const auto d = lines.get("delta WGS84")) {
    std::istringstream words(*d);
    std::string w[3], extra;
    double* target[3] = {&r.deltaX, &r.deltaY, &r.deltaZ};
    for (int i = 0; i < 3; ++i) {
      if (!(words >> w[i])) throw bad("delta WGS84", *d);
      const auto v = base::parseNumber(w[i]);
      if (!v) throw bad("delta WGS84", *d);
      *target[i] = *v;
    }
    if (words >> extra) throw bad("delta WGS84", *d);
  }
  r.ellipsoid = lines.get("ellipsoid").value_or("");
  r.majorAxis = number("major s-ax", 0);
  r.minorAxis = number("minor s-ax", 0);
  r.originLong = number("origin long", 0);
  r.originLat = number("origin lat", 0);
  r.originX = number("origin X", 0);
  r.originY = number("origin Y", 0);
  if (const auto s = lines.get("scale fac"); s && !base::equalsNoCase(*s, "na") && !s->empty()) {
    const auto v = base::parseNumber(*s);
    if (!v) throw bad("scale fac", *s);
    r.scale = *v;
  }
  r.units = lines.get("units").value_or("");
  long long params = 0;
  if (const auto p = lines.get("parameters")) {
    const auto v = base::parseWhole(*p);
    if (!v || *v < 0 || *v > 2) throw bad("parameters", *p);
    params = *v;
  }
  for (long long i = 1; i <= params; ++i) {
    const std::string label = "stand ln " + std::to_string(i);
    const auto t = lines.get(label);
    if (!t)
      throw FormatError("reference system file " + name + ": line '" + label + "' is missing (parameters : " +
                        std::to_string(params) + ")");
    const auto v = base::parseNumber(*t);
    if (!v) throw bad(label, *t);
    r.standardLines.push_back(*v);
  }
  return r;
}

RefSystem readRefSystem(const fs::path& ref) {
  const auto found = base::resolveExisting(ref.string());
  if (!found) throw FormatError("reference system file " + ref.string() + " not found");
  std::string bytes;
  try {
    bytes = base::readFileBytes(*found);
  } catch (const std::exception& e) {
    throw FormatError(e.what());
  }
  return parseRefSystem(bytes, found->string());
}

std::vector<std::string> refSystemLines(const RefSystem& r) {
  std::vector<std::string> out = {
      docLine("ref. system", r.title),
      docLine("projection", r.projection),
      docLine("datum", r.datum),
      docLine("delta WGS84", num(r.deltaX) + " " + num(r.deltaY) + " " + num(r.deltaZ)),
      docLine("ellipsoid", r.ellipsoid),
      docLine("major s-ax", num(r.majorAxis)),
      docLine("minor s-ax", num(r.minorAxis)),
      docLine("origin long", num(r.originLong)),
      docLine("origin lat", num(r.originLat)),
      docLine("origin X", num(r.originX)),
      docLine("origin Y", num(r.originY)),
      docLine("scale fac", r.scale ? num(*r.scale) : std::string("na")),
      docLine("units", r.units),
      docLine("parameters", std::to_string(r.standardLines.size())),
  };
  for (std::size_t i = 0; i < r.standardLines.size(); ++i)
    out.push_back(docLine("stand ln " + std::to_string(i + 1), num(r.standardLines[i])));
  return out;
}

void writeRefSystem(const fs::path& ref, const RefSystem& r) {
  if (r.standardLines.size() > 2)
    throw FormatError("reference system file " + ref.string() + ": at most two standard lines");
  base::writeTextLines(ref, refSystemLines(r));
}

// ---------------------------------------------------------------------------------------------
// PROJ

std::optional<double> metresPerUnit(std::string_view units) {
  const std::string u = base::lowerCase(trimmed(units));
  if (u == "m" || u == "meters" || u == "metres" || u == "meter" || u == "metre") return 1.0;
  if (u == "km" || u == "kilometers" || u == "kilometres") return 1000.0;
  if (u == "ft" || u == "feet" || u == "foot") return 0.3048;
  // The international mile; GDAL's unit table has 1612.9, which is no mile at all.
  if (u == "mi" || u == "miles" || u == "mile") return 1609.344;
  return std::nullopt;
}

std::string projString(const RefSystem& r, const std::string& name) {
  if (r.isPlane())
    throw FormatError("reference system '" + name + "' is a plane system and cannot be projected");
  const std::string p = projectionKey(r.projection);
  auto fail = [&](const std::string& what) { return FormatError("reference system '" + name + "': " + what); };
  if (!(r.majorAxis > 0) || !(r.minorAxis > 0) || r.minorAxis > r.majorAxis)
    throw fail("the ellipsoid axes " + num(r.majorAxis) + " and " + num(r.minorAxis) + " are not valid");

  std::string s;
  auto add = [&](const char* key, double v) { s += std::string(" +") + key + "=" + num(v); };
  auto scale = [&] {
    if (r.scale) add("k_0", *r.scale);
  };
  auto falseOrigin = [&] {
    add("x_0", r.originX);
    add("y_0", r.originY);
  };
  auto standardLines = [&] {
    // With no standard line the cone touches at the origin latitude; with one it is tangent there.
    add("lat_1", r.standardLines.empty() ? r.originLat : r.standardLines[0]);
    add("lat_2", r.standardLines.size() < 2 ? (r.standardLines.empty() ? r.originLat : r.standardLines[0])
                                            : r.standardLines[1]);
  };
  bool geographic = false;
  if (p == "none") {
    s = "+proj=longlat";
    geographic = true;
  } else if (p == "transverse mercator" || p == "gauss-kruger") {
    s = "+proj=tmerc";
    add("lat_0", r.originLat);
    add("lon_0", r.originLong);
    scale();
    falseOrigin();
  } else if (p == "mercator") {
    s = "+proj=merc";
    add("lon_0", r.originLong);
    scale();
    falseOrigin();
  } else if (p == "lambert conformal conic") {
    s = "+proj=lcc";
    add("lat_0", r.originLat);
    add("lon_0", r.originLong);
    standardLines();
    falseOrigin();
  } else if (p == "alber's equal area conic" || p == "albers equal area conic") {
    s = "+proj=aea";
    add("lat_0", r.originLat);
    add("lon_0", r.originLong);
    standardLines();
    falseOrigin();
  } else if (p == "lambert north polar azimuthal equal area" || p == "lambert south polar azimuthal equal area" ||
             p == "lambert transverse azimuthal equal area" || p == "lambert oblique polar azimuthal equal area" ||
             p == "lambert north oblique azimuthal equal area" || p == "lambert south oblique azimuthal equal area") {
    s = "+proj=laea";
    const double lat = p.starts_with("lambert north polar") ? 90.0
                       : p.starts_with("lambert south polar") ? -90.0
                                                              : r.originLat;
    add("lat_0", lat);
    add("lon_0", r.originLong);
    falseOrigin();
  } else if (p == "north polar stereographic" || p == "south polar stereographic" ||
             p == "transverse stereographic") {
    s = "+proj=stere";
    const double lat = p == "north polar stereographic" ? 90.0 : p == "south polar stereographic" ? -90.0 : r.originLat;
    add("lat_0", lat);
    add("lon_0", r.originLong);
    scale();
    falseOrigin();
  } else if (p == "oblique stereographic") {
    s = "+proj=sterea";
    add("lat_0", r.originLat);
    add("lon_0", r.originLong);
    scale();
    falseOrigin();
  } else if (p == "plate carree" || p == "sinusoidal" || p == "cylindrical equal area" || p == "cylindricalea" ||
             p == "hammer aitoff") {
    s = p == "plate carree" ? "+proj=eqc" : p == "sinusoidal" ? "+proj=sinu" : p == "hammer aitoff" ? "+proj=hammer" : "+proj=cea";
    add("lon_0", r.originLong);
    falseOrigin();
  } else {
    throw fail("unknown projection '" + r.projection + "'");
  }
  add("a", r.majorAxis);
  add("b", r.minorAxis);
  s += " +towgs84=" + num(r.deltaX) + "," + num(r.deltaY) + "," + num(r.deltaZ);
  if (geographic) {
    const std::string u = base::lowerCase(trimmed(r.units));
    if (!u.empty() && u != "deg" && u != "degrees" && u != "degree")
      throw fail("units '" + r.units + "' are not supported for geographic coordinates (only degrees)");
  } else {
    const auto m = metresPerUnit(r.units);
    if (!m) throw fail("unknown units '" + r.units + "'");
    if (*m == 1.0) s += " +units=m";
    else if (*m == 1000.0) s += " +units=km";
    else s += " +to_meter=" + num(*m);
  }
  s += " +no_defs";
  return s;
}

// ---------------------------------------------------------------------------------------------
// Lookup

std::optional<fs::path> findRefFile(std::string_view nameIn, const RefSearch& where) {
  const std::string name = trimmed(base::normalizeSeparators(nameIn));
  if (name.empty()) return std::nullopt;
  const std::string bare = canonicalRefName(name);
  const bool hasFolder = name.find('/') != std::string::npos && bare != "latlong";
  auto tryPath = [](const fs::path& p) -> std::optional<fs::path> {
    if (auto found = base::resolveExisting(p.string()); found && fs::is_regular_file(*found)) return found;
    return std::nullopt;
  };
  if (hasFolder) {
    // A path names its file: as given, then with ".ref" added.
    if (endsWithNoCase(name, ".ref")) return tryPath(name);
    if (auto f = tryPath(name + ".ref")) return f;
    return std::nullopt;
  }
  // A bare name: its canonical spelling ("utm-01n"), then as given ("utm-1n").
  std::vector<std::string> files = {bare + ".ref"};
  std::string given = name;
  if (endsWithNoCase(given, ".ref")) given.resize(given.size() - 4);
  if (given != bare) files.push_back(given + ".ref");
  std::vector<fs::path> folders = {where.georefFolder, where.docFolder, where.workingFolder};
  folders.insert(folders.end(), where.resourceFolders.begin(), where.resourceFolders.end());
  for (const fs::path& folder : folders) {
    if (folder.empty()) continue;
    for (const std::string& file : files)
      if (auto f = tryPath(folder / file)) return f;
  }
  return std::nullopt;
}

RefSystem resolveRefSystem(std::string_view name, const RefSearch& where) {
  const std::string bare = canonicalRefName(name);
  if (bare == "plane") return *builtinRefSystem("plane");
  if (const auto file = findRefFile(name, where)) return readRefSystem(*file);
  if (auto builtin = builtinRefSystem(bare)) return *builtin;
  std::string folders;
  for (const fs::path* f : {&where.georefFolder, &where.docFolder, &where.workingFolder})
    if (!f->empty()) folders += (folders.empty() ? "" : ", ") + f->string();
  for (const fs::path& f : where.resourceFolders)
    if (!f.empty()) folders += (folders.empty() ? "" : ", ") + f.string();
  throw FormatError("reference system '" + std::string(name) + "' not found (searched: " +
                    (folders.empty() ? std::string("no folder") : folders) + ")");
}

}  // namespace gis
