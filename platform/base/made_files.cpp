#include "platform/base/made_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/base/files.hpp"

namespace base {

namespace fs = std::filesystem;

namespace {

// The file as the GIS finds it: as written, else without case; "" when there is none (or when
// two spellings make it ambiguous, which no command could read either).
fs::path found(const fs::path& file) {
  try {
    if (auto f = resolveExisting(file.string())) return *f;
  } catch (const std::exception&) {
  }
  return {};
}

constexpr std::uint64_t kP1 = 0x9E3779B185EBCA87ull, kP2 = 0xC2B2AE3D27D4EB4Full, kP3 = 0x165667B19E3779F9ull,
                        kP4 = 0x85EBCA77C2B2AE63ull, kP5 = 0x27D4EB2F165667C5ull;

inline std::uint64_t rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
inline std::uint64_t round(std::uint64_t acc, std::uint64_t input) { return rotl(acc + input * kP2, 31) * kP1; }
inline std::uint64_t merge(std::uint64_t acc, std::uint64_t lane) { return (acc ^ round(0, lane)) * kP1 + kP4; }
inline std::uint64_t word(const unsigned char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// Four lanes over 32-byte stripes, then the tail and an avalanche of the length: fast enough to
// read a raster of hundreds of megabytes at the speed of memory.
class Digest {
 public:
  void stripes(const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i + 32 <= n; i += 32) {
      v_[0] = round(v_[0], word(p + i));
      v_[1] = round(v_[1], word(p + i + 8));
      v_[2] = round(v_[2], word(p + i + 16));
      v_[3] = round(v_[3], word(p + i + 24));
    }
    length_ += n - n % 32;
  }
  std::uint64_t end(const unsigned char* tail, std::size_t n) {
    std::uint64_t h = length_ >= 32 ? rotl(v_[0], 1) + rotl(v_[1], 7) + rotl(v_[2], 12) + rotl(v_[3], 18) : kP5;
    if (length_ >= 32)
      for (std::uint64_t lane : v_) h = merge(h, lane);
    h += length_ + n;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) h = rotl(h ^ round(0, word(tail + i)), 27) * kP1 + kP4;
    for (; i < n; ++i) h = rotl(h ^ (tail[i] * kP5), 11) * kP1;
    h ^= h >> 33;
    h *= kP2;
    h ^= h >> 29;
    h *= kP3;
    h ^= h >> 32;
    return h;
  }

 private:
  std::uint64_t v_[4] = {kP1 + kP2, kP2, 0, 0 - kP1};
  std::uint64_t length_ = 0;
};

}  // namespace

std::uint64_t fileDigest(const fs::path& file) {
  const int fd = openRegularForReading(file);
  struct Close {
    int fd;
    ~Close() { ::close(fd); }
  } close{fd};
  constexpr std::size_t kChunk = 1 << 20;  // a multiple of the stripe
  auto buffer = std::make_unique<unsigned char[]>(kChunk);
  Digest d;
  std::size_t filled = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.get() + filled, kChunk - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("No se puede leer " + file.string() + ": " + std::strerror(errno));
    }
    if (got == 0) break;
    filled += std::size_t(got);
    if (filled == kChunk) {
      d.stripes(buffer.get(), kChunk);
      filled = 0;
    }
  }
  const std::size_t whole = filled - filled % 32;
  d.stripes(buffer.get(), whole);
  return d.end(buffer.get() + whole, filled - whole);
}

MadeFiles::Entry MadeFiles::look(const fs::path& file, bool withDigest) {
  Entry e;
  e.path = file;
  e.resolved = found(file);
  struct stat st {};
  if (e.resolved.empty() || ::stat(e.resolved.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return e;
  e.exists = true;
  e.device = st.st_dev;
  e.inode = st.st_ino;
  e.size = std::uint64_t(st.st_size);
  e.modified = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  if (withDigest) e.digest = fileDigest(e.resolved);
  return e;
}

MadeFiles::MadeFiles(const std::vector<fs::path>& files) {
  for (const fs::path& f : files) files_.push_back(look(f, true));
}

bool MadeFiles::records(const fs::path& file) const {
  for (const Entry& e : files_)
    if (e.path == file || equalsNoCase(e.path.string(), file.string())) return true;
  return false;
}

namespace {

// The digest of a file found, or nullopt when it cannot be read.
std::optional<std::uint64_t> digestOf(const fs::path& resolved) {
  try {
    return fileDigest(resolved);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

bool MadeFiles::sameFile(const Entry& a, const Entry& b) {
  if (!a.exists || !b.exists) return a.exists == b.exists;
  return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified == b.modified;
}

bool MadeFiles::unchanged(const Entry& was, const Entry& now) {
  if (!was.exists || !now.exists) return was.exists == now.exists;
  if (sameFile(was, now)) return true;
  // Another file, or this one written again: the same product only when its bytes are.
  return now.size == was.size && digestOf(now.resolved) == was.digest;
}

std::optional<MadeFiles::Change> MadeFiles::firstChange() const {
  for (const Entry& was : files_) {
    const Entry now = look(was.path, false);
    if (!unchanged(was, now)) return Change{was.path, was.exists && !now.exists};
  }
  return std::nullopt;
}

MadeFiles::Remaking::Remaking(const MadeFiles& made, const std::vector<fs::path>& making) {
  for (const Entry& e : made.files_) files_.push_back(File{e, look(e.path, false)});
  for (const fs::path& p : making)
    if (!made.records(p)) files_.push_back(File{std::nullopt, look(p, false)});
  for (File& f : files_) {
    f.ownAtStart = f.recorded && sameFile(*f.recorded, f.atStart);
    if (f.ownAtStart || !f.atStart.exists) continue;
    // Read once: whether it is still the product recorded, and (where it is not the form's own) to
    // tell it from what the command writes, since a file written again in place within the file
    // system's clock tick keeps its size and time.
    const auto digest = digestOf(f.atStart.resolved);
    f.atStart.digest = digest.value_or(0);
    f.ownAtStart = f.recorded && f.recorded->exists && f.atStart.size == f.recorded->size && digest == f.recorded->digest;
  }
}

MadeFiles MadeFiles::Remaking::afterFailure() const {
  MadeFiles kept;
  for (const File& f : files_) {
    const fs::path& path = f.recorded ? f.recorded->path : f.atStart.path;
    // Recorded as it is now where it counts as the form's own; one that cannot be read gets no
    // digest, so that only the very file passes later.
    Entry now = look(path, false);
    if (now.exists) now.digest = digestOf(now.resolved).value_or(0);
    const bool wrote = !sameFile(f.atStart, now) || (now.exists && now.digest != f.atStart.digest);
    if (f.ownAtStart || wrote)
      kept.files_.push_back(now);
    else if (f.recorded)
      kept.files_.push_back(*f.recorded);
  }
  return kept;
}

std::string madeFileReplacedMessage(const fs::path& file, bool removed, const std::string& again) {
  const std::string name = file.string();
  std::string m = removed ? "El archivo " + name + ", que hizo esta ventana, ya no está: otro programa lo borró."
                          : "El archivo " + name + " ya no es el que hizo esta ventana: otro programa lo reemplazó.";
  if (!again.empty()) m += " " + again;
  return m;
}

void MadeFiles::require(const std::string& again) const {
  if (const auto change = firstChange()) throw MadeFileReplaced(madeFileReplacedMessage(change->file, change->removed, again));
}

}  // namespace base
