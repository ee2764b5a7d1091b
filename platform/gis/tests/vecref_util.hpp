#pragma once
// Small helpers of the vector/reference-system/palette tests: a private temporary folder and
// hand-built little-endian bytes for layout fixtures.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/base/testing/tempdir.hpp"

namespace vecref_test {

namespace fs = std::filesystem;

using testsupport::readAll;
using testsupport::TempDir;
using testsupport::writeAll;

struct Bytes {
  std::string data;
  Bytes& u8(std::uint8_t v) {
    data.push_back(char(v));
    return *this;
  }
  Bytes& u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) data.push_back(char((v >> (8 * i)) & 0xff));
    return *this;
  }
  Bytes& f64(double d) {
    std::uint64_t v;
    std::memcpy(&v, &d, 8);
    for (int i = 0; i < 8; ++i) data.push_back(char((v >> (8 * i)) & 0xff));
    return *this;
  }
  Bytes& zeros(std::size_t n) {
    data.append(n, '\0');
    return *this;
  }
  // The 261-byte .vct header: type, record count, 256 zero bytes.
  Bytes& header(std::uint8_t type, std::uint32_t count) { return u8(type).u32(count).zeros(256); }
};

}  // namespace vecref_test
