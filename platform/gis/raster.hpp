#pragma once
// Rasters of the GIS: .rst cells with their .rdc documentation.
// Cells are held as 4-byte reals: byte, 16-bit integer and real cells all fit exactly; an rgb24
// cell is held as red * 65536 + green * 256 + blue (exact in a 4-byte real) besides `rgb`.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gis {

namespace fs = std::filesystem;

enum class DataType { Byte, Integer, Real, Rgb24 };

// "byte", "integer", "real", "rgb24"
const char* dataTypeWord(DataType t);

// Position and size of a raster. Bounds are cell edges; row 0 is the top (max Y).
struct Frame {
  int cols = 0;
  int rows = 0;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  std::string refSystem = "plane";  // bare name, as stored
  std::string refUnits = "m";
  double unitDist = 1;

  double cellWidth() const { return (maxX - minX) / cols; }
  double cellHeight() const { return (maxY - minY) / rows; }
  double centreX(int c) const { return minX + (c + 0.5) * cellWidth(); }
  double centreY(int r) const { return maxY - (r + 0.5) * cellHeight(); }
  std::size_t cellCount() const { return std::size_t(cols) * std::size_t(rows); }
  // Equal columns and rows and each bound equal within 1e-6 of a cell size.
  bool sameGrid(const Frame& o) const;
  // "<cols>x<rows> [minX maxX minY maxY]" for error messages.
  std::string describe() const;
};

// Most cells a raster may have (about 2 GB of 4-byte reals for one copy): frames typed in a
// module line or read from documentation beyond it are refused before anything is allocated.
inline constexpr std::size_t kMaxRasterCells = 500'000'000;

// What makes a frame unusable, or nullopt: no columns or rows, more cells than kMaxRasterCells,
// bounds that are not finite numbers, min X not below max X or min Y not below max Y, a cell size
// that is not a finite number above 0.
std::optional<std::string> frameProblem(const Frame& f);

// The documentation of a raster, as read or to be written. Lines that the engine does not
// interpret (legend, lineage, comments, unknown labels) are kept so a rewrite preserves them.
struct RasterDoc {
  std::string title;
  DataType dataType = DataType::Real;
  bool ascii = false;
  Frame frame;
  std::string posError = "unknown";
  double minValue = 0, maxValue = 0;
  double displayMin = 0, displayMax = 0;
  std::string valueUnits = "unknown";
  std::string valueError = "unknown";
  std::string flagValue = "none";
  std::string flagDefn = "none";
  std::vector<std::pair<long long, std::string>> legend;  // code, caption
  std::vector<std::string> extraLines;                    // lineage, comment, ... verbatim
};

struct Raster {
  RasterDoc doc;
  std::vector<float> cells;  // row-major, top row first
  std::vector<std::uint8_t> rgb;  // only for rgb24: B, G, R per cell as stored

  const Frame& frame() const { return doc.frame; }
  float at(int c, int r) const { return cells[std::size_t(r) * doc.frame.cols + c]; }
  float& at(int c, int r) { return cells[std::size_t(r) * doc.frame.cols + c]; }
};

// The documentation file of a data file: its name with the last two characters replaced by "dc",
// found case-insensitively ("a.rst" -> "a.rdc").
fs::path docPathFor(const fs::path& dataFile);

// Reads a documentation file (.rdc). Throws FormatError naming the file and label.
RasterDoc readRasterDoc(const fs::path& rdc);

// The same from the bytes of a documentation file; `name` names the source in messages.
RasterDoc parseRasterDoc(std::string_view text, const fs::path& name = "memory.rdc");

// Cells from the bytes of a data file described by `doc`, under the checks of readRaster.
Raster parseRaster(const RasterDoc& doc, std::string_view data, const fs::path& name = "memory.rst");

// The documentation of a raster whose cells are not needed (a frame to copy), with the data file
// checked as readRaster checks it, so that documentation alone never decides a frame.
RasterDoc readRasterFrame(const fs::path& rst);

// Reads a raster (.rst with its .rdc). Binary or ASCII; byte, integer, real, rgb24.
// Packed binary, rgb8 and a size that differs from the documentation are refused with FormatError.
Raster readRaster(const fs::path& rst);

// A raster read a block of cells at a time, in order, for work that needs each cell once: the
// cells are those readRaster gives, without the whole raster in memory. The constructor reads the
// documentation and checks the data file as readRaster does (FormatError). Ascii and rgb24 rasters
// are read whole and handed out in blocks.
class RasterBlocks {
 public:
  explicit RasterBlocks(const fs::path& rst);
  ~RasterBlocks();
  RasterBlocks(const RasterBlocks&) = delete;
  RasterBlocks& operator=(const RasterBlocks&) = delete;

  const RasterDoc& doc() const { return doc_; }
  // The next cells, at most `max` of them; empty once every cell has been given.
  std::span<const float> next(std::size_t max);

 private:
  fs::path rst_;
  RasterDoc doc_;
  int fd_ = -1;
  std::size_t done_ = 0;
  std::vector<float> whole_;  // ascii and rgb24
  std::shared_ptr<const void> held_;  // a raster held in memory, its cells at wholeData_
  const float* wholeData_ = nullptr;
  std::vector<float> cells_;
  std::vector<unsigned char> raw_;
};

struct WriteOptions {
  std::string title;          // "file title" line
  std::string valueUnits = "unknown";
  bool ascii = false;
  // Optional legend categories.
  std::vector<std::pair<long long, std::string>> legend;
};

// The value a raster keeps for a cell: a non-finite cell (an infinity, as a number beyond a 4-byte
// real becomes, or NaN) is written 0.
inline float keptCellValue(float v) { return std::isfinite(v) ? v : 0.0f; }

// The largest whole number up to which a 4-byte real cell holds every whole number exactly: beyond
// +-kExactWholeLimit two identifiers can become one (16777217 is kept as 16777216), so whole cells
// beyond it are not written, and identifiers beyond it are not burnt.
inline constexpr double kExactWholeLimit = 16777216.0;
inline bool beyondExactWholes(double v) { return std::fabs(v) > kExactWholeLimit; }
// The words refusing them, "identifiers beyond +-16777216 cannot be stored exactly in a raster":
// the writer adds the extremes of the cells, the burn modules the identifiers.
std::string inexactIdentifiersText();

// Whether writeRaster and rewriteRaster take these cells for whole numbers, as they do when
// choosing the type: the requested type asks for whole cells (byte or integer) and every cell is
// whole, a non-finite cell counting as the 0 written. Looks at every cell unless the type is real
// or rgb24.
bool writtenWhole(DataType requested, std::span<const float> cells);

// Writes cells as the requested type. Integer is written only when every value is whole and within
// -32768..32767, otherwise as real (values never rounded or wrapped). Non-finite cells are written 0
// (keptCellValue).
// Min/max and display min/max are computed from the cells. Data and documentation are written to
// temporary names and renamed at the end, so the output may replace an input.
// Returns the type actually written.
DataType writeRaster(const fs::path& rst, const Frame& frame, DataType requested,
                     std::span<const float> cells, const WriteOptions& options = {});
// The same taking the cells (a raster the engine holds in memory keeps them, without a copy).
DataType writeRaster(const fs::path& rst, const Frame& frame, DataType requested, std::vector<float>&& cells,
                     const WriteOptions& options = {});

// Writes a documentation file only (all lines in the standard order).
void writeRasterDoc(const fs::path& rdc, const RasterDoc& doc);

// Writes new cells into an existing raster (same frame), as the burn modules do: the data type
// follows the rule of writeRaster, "data type", "min. value" and "max. value" are rewritten,
// "display min"/"display max" only where they equalled the old extremes; every other line of the
// documentation keeps its bytes. Binary or ascii as the raster was.
DataType rewriteRaster(const fs::path& rst, DataType requested, std::span<const float> cells);

}  // namespace gis
