#pragma once
// What the layer check's rules share: how a layer's file is found and read, and how the messages
// name it. Internal to the check (agreement*.cpp).
#include <filesystem>
#include <optional>
#include <string>

#include "gisattr/agreement.hpp"
#include "platform/gis/raster.hpp"

namespace gisattr::layers {

// Lists of points or features stop after this many, saying how many more: a box of hundreds
// would not fit.
inline constexpr std::size_t kListed = 10;

std::string num(double v);
std::string capitalised(std::string s);
// "el modelo numérico de altitud /w/dem.rst": what, then the file.
std::string named(const Layer& l);
bool isVector(const std::filesystem::path& file);
// The file where it lies (found without case, as the modules find their inputs).
std::optional<std::filesystem::path> located(const std::string& file);
std::optional<std::filesystem::path> located(const Layer& l);
// The grid of a layer: the frame given, or its raster's documentation; none when unreadable.
std::optional<gis::Frame> gridOf(const Layer& l);

}  // namespace gisattr::layers
