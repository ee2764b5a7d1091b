#include "platform/base/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <map>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <stdexcept>
#include <system_error>

#include "platform/base/utf8.hpp"

namespace base {
namespace {

// Lower case of one code point: ASCII and the Latin-1 capitals (U+00C0..U+00DE but U+00D7 "x").
char32_t foldCase(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c - U'A' + U'a';
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  return c;
}

// Decodes UTF-8 leniently: a byte that does not start a valid sequence stands for itself (as if
// Latin-1), so that comparing names never throws.
std::u32string decodeLenient(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t cp = utf8::next(s, i);
    if (utf8::isRawByte(cp)) cp -= 0xDC00;
    out.push_back(cp);
  }
  return out;
}

std::u32string folded(std::string_view s) {
  std::u32string u = decodeLenient(s);
  for (char32_t& c : u) c = foldCase(c);
  return u;
}

bool globMatch(const std::u32string& mask, const std::u32string& name) {
  // Iterative wildcard match with back-tracking to the last "*".
  std::size_t m = 0, n = 0, starM = std::u32string::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == U'?' || mask[m] == name[n])) {
      ++m;
      ++n;
    } else if (m < mask.size() && mask[m] == U'*') {
      starM = m++;
      starN = n;
    } else if (starM != std::u32string::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == U'*') ++m;
  return m == mask.size();
}

bool existsNoThrow(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec)) || fs::exists(p, ec);
}

// Windows-1252 code points of bytes 0x80..0x9F (0 where the code page leaves a hole).
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// False when the folder surely holds no entry other than `name` whose name equals it without
// case (see FolderNames below).
bool folderMayHoldVariants(const fs::path& folder, std::string_view name);

}  // namespace

std::string normalizeSeparators(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string lowerCase(std::string_view s) {
  // Fast path for ASCII, which is nearly every name the engine compares.
  bool ascii = std::all_of(s.begin(), s.end(), [](char c) { return (unsigned char)c < 0x80; });
  std::string out(s);
  if (ascii) {
    for (char& ch : out)
      if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    return out;
  }
  // Latin-1 capitals in UTF-8 are C3 80..C3 9E (not C3 97); their small letters are C3 A0..C3 BE.
  for (std::size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 'A' && c <= 'Z') {
      out[i] = char(c - 'A' + 'a');
    } else if (c == 0xC3 && i + 1 < out.size()) {
      unsigned char d = static_cast<unsigned char>(out[i + 1]);
      if (d >= 0x80 && d <= 0x9E && d != 0x97) out[i + 1] = char(d + 0x20);
      ++i;
    }
  }
  return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() == b.size()) {
    bool ascii = true;
    for (std::size_t i = 0; i < a.size(); ++i) {
      unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
      if (x >= 0x80 || y >= 0x80) {
        ascii = false;
        break;
      }
      if (x >= 'A' && x <= 'Z') x = x - 'A' + 'a';
      if (y >= 'A' && y <= 'Z') y = y - 'A' + 'a';
      if (x != y) return false;
    }
    if (ascii) return true;
  }
  return folded(a) == folded(b);
}

bool maskMatch(std::string_view mask, std::string_view name) {
  return globMatch(folded(mask), folded(name));
}


namespace {
std::atomic<LookupHook> lookupHook{nullptr};
}  // namespace

void setLookupHook(LookupHook hook) { lookupHook.store(hook); }

std::optional<fs::path> resolveExisting(std::string_view path) {
  if (LookupHook hook = lookupHook.load(std::memory_order_relaxed)) hook(path);
  std::string text = normalizeSeparators(path);
  if (text.empty()) return std::nullopt;
  fs::path given(text);
  if (existsNoThrow(given)) return given;

  // Walk the components; each one not found as written is looked up without case in its folder.
  fs::path current;
  fs::path rest;
  if (given.has_root_path()) {
    current = given.root_path();
    rest = given.relative_path();
  } else {
    rest = given;
  }
  for (const fs::path& part : rest) {
    std::string name = part.string();
    if (name.empty()) continue;  // a trailing "/"
    fs::path candidate = current.empty() ? fs::path(name) : current / name;
    if (name == "." || name == ".." || existsNoThrow(candidate)) {
      current = candidate;
      continue;
    }
    fs::path folder = current.empty() ? fs::path(".") : current;
    if (!folderMayHoldVariants(folder, name)) return std::nullopt;  // no spelling of it: no listing
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    if (ec) return std::nullopt;
    std::vector<std::string> matches;
    for (; it != end; it.increment(ec)) {
      if (ec) break;
      std::string entry = it->path().filename().string();
      if (equalsNoCase(entry, name)) matches.push_back(entry);
    }
    if (matches.empty()) return std::nullopt;
    if (matches.size() > 1) {
      std::sort(matches.begin(), matches.end());
      std::string list;
      for (const auto& m : matches) list += (list.empty() ? "'" : ", '") + m + "'";
      throw std::runtime_error("ambiguous name '" + (folder / name).string() +
                               "': the folder holds " + list);
    }
    current = current.empty() ? fs::path(matches.front()) : current / matches.front();
  }
  return current;
}

std::vector<fs::path> listMatching(const fs::path& folder, std::string_view mask) {
  std::vector<fs::path> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  if (ec) return out;
  std::u32string m = folded(mask);
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    std::error_code sec;
    if (it->is_directory(sec)) continue;
    if (globMatch(m, folded(it->path().filename().string()))) out.push_back(it->path());
  }
  std::sort(out.begin(), out.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  return out;
}

std::string toUtf8(std::string_view line) {
  // Valid UTF-8 stays as it is.
  std::size_t i = 0;
  bool valid = true;
  while (i < line.size() && valid) {
    const char32_t cp = utf8::next(line, i);
    valid = !utf8::isRawByte(cp);
  }
  if (valid) return std::string(line);
  std::string out;
  out.reserve(line.size() + line.size() / 2);
  for (char ch : line) {
    unsigned char c = static_cast<unsigned char>(ch);
    char32_t cp = c;
    if (c >= 0x80 && c <= 0x9F) cp = kCp1252High[c - 0x80] ? kCp1252High[c - 0x80] : c;
    utf8::append(out, cp);
  }
  return out;
}

std::vector<std::string> splitLines(std::string_view data) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < data.size()) {
    std::size_t nl = data.find('\n', start);
    std::size_t end = nl == std::string_view::npos ? data.size() : nl;
    std::size_t stop = end;
    if (stop > start && data[stop - 1] == '\r') --stop;
    lines.push_back(toUtf8(data.substr(start, stop - start)));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  if (!lines.empty() && lines.front().starts_with("\xEF\xBB\xBF")) lines.front().erase(0, 3);
  return lines;
}

int openRegularForReading(const fs::path& file) {
  // A file the engine holds in memory or is still writing is there before it is opened.
  if (LookupHook hook = lookupHook.load(std::memory_order_relaxed)) hook(file.native());
  // Opened without blocking, so that a FIFO or a device in place of a file cannot hold the caller
  // waiting for a writer; anything but a regular file is refused once it is open.
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) throw std::runtime_error("'" + file.string() + "' is missing");
    throw std::runtime_error("cannot open '" + file.string() + "' for reading: " + std::strerror(errno));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool folder = S_ISDIR(st.st_mode);
    ::close(fd);
    throw std::runtime_error("'" + file.string() + (folder ? "' is a folder, not a file" : "' is not a file"));
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::string readFileBytes(const fs::path& file) {
  int fd = openRegularForReading(file);
  struct stat st {};
  ::fstat(fd, &st);
  std::string data;
  data.resize(std::size_t(st.st_size));
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t got = ::read(fd, data.data() + done, data.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ::close(fd);
      throw std::runtime_error("cannot read '" + file.string() + "'");
    }
    done += std::size_t(got);
  }
  ::close(fd);
  return data;
}

std::vector<std::string> readTextLines(const fs::path& file) {
  return splitLines(readFileBytes(file));
}

fs::path writeTemporaryBeside(const fs::path& file, std::string_view bytes) {
  fs::path tmp = temporaryBeside(file);
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    std::error_code ec;
    fs::remove(tmp, ec);
    throw std::runtime_error("cannot write '" + file.string() + "': the folder is missing or not writable");
  }
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    std::error_code ec;
    fs::remove(tmp, ec);
    throw std::runtime_error("cannot write '" + file.string() + "' (disk full?)");
  }
  return tmp;
}

void writeFileAtomically(const fs::path& file, std::string_view bytes) {
  commitFiles({{writeTemporaryBeside(file, bytes), file}});
}

std::string textLinesBytes(const std::vector<std::string>& lines) {
  std::string data;
  std::size_t total = 0;
  for (const auto& l : lines) total += l.size() + 2;
  data.reserve(total);
  for (const auto& l : lines) {
    data += l;
    data += "\r\n";
  }
  return data;
}

void writeTextLines(const fs::path& file, const std::vector<std::string>& lines) {
  writeFileAtomically(file, textLinesBytes(lines));
}

void replaceFile(const fs::path& src, const fs::path& dst) {
  std::error_code ec;
  fs::rename(src, dst, ec);
  if (ec)
    throw std::runtime_error("cannot rename '" + src.string() + "' to '" + dst.string() + "': " + ec.message());
}

namespace {

thread_local CommitJournal* currentJournal = nullptr;

// An exclusive advisory lock on a folder for the life of the object. Where the folder cannot be
// opened or locked (a file system without flock), the work goes on unlocked.
class FolderLock {
 public:
  explicit FolderLock(const fs::path& folder) {
    fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

fs::path folderOf(const fs::path& p) { return p.has_parent_path() ? p.parent_path() : fs::path("."); }

}  // namespace

CommitJournal::CommitJournal() : previous_(currentJournal) { currentJournal = this; }

CommitJournal::~CommitJournal() { currentJournal = previous_; }

bool CommitJournal::removeIfStillOurs(const CommittedFile& file) {
  FolderLock lock(folderOf(file.path));
  struct stat st {};
  if (::lstat(file.path.c_str(), &st) != 0) return false;
  if (std::uint64_t(st.st_dev) != file.device || std::uint64_t(st.st_ino) != file.inode) return false;
  return ::unlink(file.path.c_str()) == 0;
}

namespace {

// A second name (a hard link) for a file, "<file>.~old<pid>-<n>", so that it outlives a rename
// over the file; "" where the file system makes none.
fs::path secondName(const fs::path& file) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 1000; ++attempt) {
    fs::path name = file;
    name += ".~old" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    if (::link(file.c_str(), name.c_str()) == 0) return name;
    if (errno != EEXIST) break;
  }
  return {};
}

}  // namespace

void commitFiles(const std::vector<std::pair<fs::path, fs::path>>& moves) {
  std::vector<fs::path> folders;
  for (const auto& m : moves) folders.push_back(fs::absolute(folderOf(m.second)).lexically_normal());
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  std::vector<std::unique_ptr<FolderLock>> locks;
  for (const auto& f : folders) locks.push_back(std::make_unique<FolderLock>(f));  // always in one order

  // Each target that exists keeps a second name (a hard link) until every rename has succeeded,
  // so a failed rename puts the earlier targets back as they were: all files move or none.
  std::vector<fs::path> kept(moves.size());
  auto restore = [&](std::size_t upTo) {
    std::error_code ec;
    for (std::size_t j = 0; j < upTo; ++j) {
      if (!kept[j].empty()) fs::rename(kept[j], moves[j].second, ec);
      else fs::remove(moves[j].second, ec);
    }
    for (std::size_t j = upTo; j < moves.size(); ++j) {
      fs::remove(moves[j].first, ec);
      if (!kept[j].empty()) fs::remove(kept[j], ec);
    }
  };
  for (std::size_t i = 0; i < moves.size(); ++i) {
    struct stat st {};
    if (::lstat(moves[i].second.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    kept[i] = secondName(moves[i].second);
  }

  std::vector<CommittedFile> placed;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const auto& [tmp, target] = moves[i];
    struct stat st {};
    const bool known = ::lstat(tmp.c_str(), &st) == 0;
    std::error_code ec;
    fs::rename(tmp, target, ec);
    if (ec) {
      const std::string why = ec.message();
      restore(i);
      throw std::runtime_error("cannot rename '" + tmp.string() + "' to '" + target.string() + "': " + why);
    }
    if (known) placed.push_back({target, std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)});
  }
  for (const auto& k : kept) {
    std::error_code ec;
    if (!k.empty()) fs::remove(k, ec);
  }
  if (currentJournal) currentJournal->files_.insert(currentJournal->files_.end(), placed.begin(), placed.end());
  if (moves.size() == 1) {
    removeCaseVariants(moves[0].second);
    return;
  }
  // The case variants of many targets: a folder is read only when the index says one of its
  // targets may have a variant there, and then once, not once per target.
  std::map<fs::path, std::map<std::u32string, std::vector<std::string>>> targets;
  std::map<fs::path, bool> mayHold;
  for (const auto& m : moves) {
    const fs::path folder = m.second.has_parent_path() ? m.second.parent_path() : fs::path(".");
    const std::string name = m.second.filename().string();
    targets[folder][folded(name)].push_back(name);
    bool& may = mayHold[folder];
    may = may || folderMayHoldVariants(folder, name);
  }
  for (const auto& [folder, names] : targets) {
    if (!mayHold[folder]) continue;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    if (ec) continue;
    std::vector<fs::path> doomed;
    for (; it != end; it.increment(ec)) {
      if (ec) break;
      const std::string entry = it->path().filename().string();
      auto same = names.find(folded(entry));
      if (same != names.end() && std::find(same->second.begin(), same->second.end(), entry) == same->second.end())
        doomed.push_back(it->path());
    }
    for (const auto& p : doomed) {
      std::error_code rec;
      if (!fs::is_directory(p, rec)) fs::remove(p, rec);
    }
  }
}

bool isReadOnlyFile(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(file.c_str(), W_OK) != 0;
}

FilesBeforeStep::FilesBeforeStep(const std::vector<fs::path>& files) {
  try {
    for (const fs::path& file : files) {
      Kept k;
      k.file = file;
      struct stat st {};
      const auto found = resolveExisting(file.string());
      if (found && ::lstat(found->c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        k.found = *found;
        k.device = std::uint64_t(st.st_dev);
        k.inode = std::uint64_t(st.st_ino);
        k.copy = secondName(k.found);
        if (k.copy.empty()) {
          // A file system without hard links: a copy keeps the bytes.
          k.copy = temporaryBeside(k.found);
          kept_.push_back(k);
          fs::copy_file(k.found, k.copy, fs::copy_options::overwrite_existing);
          continue;
        }
      }
      kept_.push_back(k);
    }
  } catch (...) {
    done();
    throw;
  }
}

FilesBeforeStep::~FilesBeforeStep() {
  if (done_) return;
  for (const Kept& k : kept_) {
    std::error_code ec;
    try {
      if (k.found.empty()) {
        // Made by the step where there was none.
        if (const auto now = resolveExisting(k.file.string())) fs::remove(*now, ec);
        continue;
      }
      struct stat st {};
      if (::lstat(k.found.c_str(), &st) == 0 && std::uint64_t(st.st_dev) == k.device &&
          std::uint64_t(st.st_ino) == k.inode) {
        fs::remove(k.copy, ec);  // the step left it as it was
        continue;
      }
      // Written under another spelling: that file goes.
      if (const auto now = resolveExisting(k.file.string()); now && *now != k.found) fs::remove(*now, ec);
      fs::rename(k.copy, k.found, ec);  // on failure the second name at least keeps the old bytes
    } catch (...) {
    }
  }
}

void FilesBeforeStep::done() {
  done_ = true;
  for (const Kept& k : kept_) {
    std::error_code ec;
    if (!k.copy.empty()) fs::remove(k.copy, ec);
  }
}

fs::path temporaryBeside(const fs::path& target) {
  // The name is reserved by creating the file exclusively (never through a link someone left
  // there), so two writers, or a planted link, cannot meet on one temporary name. The counter is
  // shared by all threads; the exclusive create guards against other processes.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100000; ++attempt) {
    unsigned n = ++counter;
    fs::path candidate = target;
    candidate += ".~tmp" + std::to_string(n);
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    if (errno != EEXIST) break;
  }
  throw std::runtime_error("cannot write beside '" + target.string() +
                           "': the folder is missing or not writable");
}

namespace {

// What this process knows of the names in the folders it writes to, kept current through
// inotify: the first write into a folder lists it once, and every later write applies the
// folder's changes since (its own and other processes') instead of listing it again. The names
// are kept as hashes, of each name and of its case-folded form, so that a folder of many files
// costs little to learn; only when another spelling may be there is the folder listed to find it.
// Where inotify cannot be had, or its queue overflowed, the folder is listed again; a folder on a
// network share or other file system changed outside this kernel is listed every time.
class FolderNames {
 public:
  static FolderNames& instance() {
    static FolderNames* names = new FolderNames;  // never destroyed: writes may come late in exit
    return *names;
  }

  // False when the folder surely holds no entry other than `name` whose name equals it without
  // case; true when it may (or the folder cannot be watched).
  bool mayHoldVariants(const fs::path& folder, std::string_view name) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0) return true;
    const int wd = ::inotify_add_watch(fd_, folder.c_str(), kMask);
    if (wd < 0) return true;
    drain();
    auto it = indexes_.find(wd);
    if (it == indexes_.end() || !it->second.valid) {
      Index& index = indexes_[wd];
      if (!onLocalDisk(folder)) {  // others' changes would go unseen: listed every time
        index.valid = index.remote = true;
        return true;
      }
      if (!fill(folder, index)) {
        indexes_.erase(wd);
        ::inotify_rm_watch(fd_, wd);
        return true;
      }
      // Changes made while the folder was listed are in the queue: applying them after the
      // listing, each as "present" or "absent", leaves the index as the folder is.
      drain();
      it = indexes_.find(wd);
      if (it == indexes_.end() || !it->second.valid) return true;
    }
    it->second.used = ++clock_;
    evictOld();
    const Index& index = it->second;
    if (index.remote) return true;
    const auto f = index.folded.find(foldedHash(name));
    const std::uint32_t sameFolded = f == index.folded.end() ? 0 : f->second;
    return sameFolded > (index.exact.count(exactHash(name)) ? 1u : 0u);
  }

 private:
  static constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;
  static constexpr std::size_t kMaxFolders = 32;

  static std::uint64_t exactHash(std::string_view n) { return std::hash<std::string_view>{}(n); }
  // Equal for two names when equalsNoCase holds: an ASCII name hashed in small letters, any other
  // by the code points of folded().
  static std::uint64_t foldedHash(std::string_view n) {
    char small[256];
    if (n.size() <= sizeof small) {
      bool ascii = true;
      for (std::size_t i = 0; i < n.size() && ascii; ++i) {
        const char ch = n[i];
        ascii = static_cast<unsigned char>(ch) < 0x80;
        small[i] = ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch;
      }
      if (ascii) return std::hash<std::string_view>{}(std::string_view(small, n.size()));
    }
    const std::u32string f = folded(n);
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(f.data()), f.size() * sizeof(char32_t)));
  }

  struct Index {
    std::unordered_set<std::uint64_t> exact;                  // each name
    std::unordered_map<std::uint64_t, std::uint32_t> folded;  // each folded form: how many names have it
    std::uint64_t used = 0;
    bool valid = false;
    bool remote = false;  // on a file system whose changes by other machines inotify never reports
    void add(std::string_view n) {
      if (exact.insert(exactHash(n)).second) ++folded[foldedHash(n)];
    }
    void remove(std::string_view n) {
      if (exact.erase(exactHash(n)) == 0) return;
      auto it = folded.find(foldedHash(n));
      if (it != folded.end() && --it->second == 0) folded.erase(it);
    }
  };

  FolderNames() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

  // A file system of this machine's disks or memory, every change of which passes through this
  // kernel (a network share or a FUSE mount is not).
  static bool onLocalDisk(const fs::path& folder) {
    struct statfs st {};
    if (::statfs(folder.c_str(), &st) != 0) return false;
    switch (static_cast<std::uint32_t>(st.f_type)) {
      case 0xEF53u:      // ext2, ext3, ext4
      case 0x58465342u:  // xfs
      case 0x9123683Eu:  // btrfs
      case 0x01021994u:  // tmpfs
      case 0xF2F52010u:  // f2fs
      case 0x794C7630u:  // overlayfs
      case 0x2FC12FC1u:  // zfs
      case 0xCA451A4Eu:  // bcachefs
        return true;
      default:
        return false;
    }
  }

  bool fill(const fs::path& folder, Index& index) {
    index.exact.clear();
    index.folded.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    errno = 0;
    while (const dirent* e = ::readdir(dir)) {
      const std::string_view n(e->d_name);
      if (n != "." && n != "..") index.add(n);
    }
    const bool complete = errno == 0;
    ::closedir(dir);
    if (!complete) return false;
    index.valid = true;
    return true;
  }

  void drain() {
    alignas(inotify_event) char buf[64 * 1024];
    for (;;) {
      const ssize_t got = ::read(fd_, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return;  // EAGAIN: nothing more queued
      for (ssize_t p = 0; p < got;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + p);
        p += ssize_t(sizeof(inotify_event) + e->len);
        if (e->mask & IN_Q_OVERFLOW) {
          for (auto& [wd, index] : indexes_) index.valid = false;
          continue;
        }
        auto it = indexes_.find(e->wd);
        if (it == indexes_.end()) continue;
        if (e->mask & IN_IGNORED) {  // the folder is gone, or its watch was removed
          indexes_.erase(it);
          continue;
        }
        if (e->len == 0 || !it->second.valid) continue;
        const std::string_view n(e->name);
        if (e->mask & (IN_CREATE | IN_MOVED_TO)) it->second.add(n);
        else if (e->mask & (IN_DELETE | IN_MOVED_FROM)) it->second.remove(n);
      }
    }
  }

  void evictOld() {
    while (indexes_.size() > kMaxFolders) {
      auto oldest = std::min_element(indexes_.begin(), indexes_.end(),
                                     [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
      ::inotify_rm_watch(fd_, oldest->first);
      indexes_.erase(oldest);
    }
  }

  std::mutex mutex_;
  int fd_;
  std::uint64_t clock_ = 0;
  std::unordered_map<int, Index> indexes_;
};

bool folderMayHoldVariants(const fs::path& folder, std::string_view name) {
  return FolderNames::instance().mayHoldVariants(folder, name);
}

std::vector<std::string> listVariants(const fs::path& folder, const std::string& name) {
  std::vector<std::string> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  if (ec) return out;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    std::string entry = it->path().filename().string();
    if (entry != name && equalsNoCase(entry, name)) out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace

void removeCaseVariants(const fs::path& file) {
  fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  std::string name = file.filename().string();
  if (!folderMayHoldVariants(folder, name)) return;
  for (const auto& entry : listVariants(folder, name)) {
    const fs::path p = folder / entry;
    std::error_code rec;
    if (!fs::is_directory(p, rec)) fs::remove(p, rec);
  }
}

}  // namespace base
