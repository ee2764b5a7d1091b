#pragma once
// Temporary folders and byte helpers of the engine core tests.
#include <filesystem>
#include <string>

#include "platform/base/testing/tempdir.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/testing/gis_testing.hpp"

namespace coretest {

namespace fs = std::filesystem;

using gistest::EngineFolders;
using testsupport::readAll;
using testsupport::TempDir;
using testsupport::writeAll;

}  // namespace coretest
