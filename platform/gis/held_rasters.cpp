#include "platform/gis/held_rasters.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/base/bigbuffer.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/modules/surface/parallel.hpp"

namespace gis {
namespace {

struct Slot {
  std::shared_ptr<const held::Entry> entry;
  std::uint64_t used = 0;  // tick of the last write or read
};

// A kept raster being written by a background writer.
struct Writing {
  fs::path rst;
  DataType type = DataType::Real;
  std::string docBytes;     // until the writer takes it
  bool docTaken = false;
  std::vector<float> cells;
  held::FailureWords words;  // how the module names a failure of this write
};

struct Store {
  std::mutex m;
  std::condition_variable changed;  // a write ended, or one was queued
  std::map<std::string, std::shared_ptr<Writing>> writing;  // by fileKey(), queued or going
  std::deque<std::shared_ptr<Writing>> queue;
  std::vector<std::thread> writers;
  bool stopWriters = false;
  std::exception_ptr writeFailure;  // the first failed write; it ends the command
  std::map<std::string, std::exception_ptr> failed;  // by fileKey(): the rasters whose write failed
  int depth = 0;
  bool enabled = true;    // set by setTemporariesInMemory
  bool holding = false;   // whether the open scopes hold (decided by the outermost)
  std::size_t budget = 0;
  std::size_t bytes = 0;
  std::uint64_t clock = 0;
  std::map<std::string, Slot> slots;  // by key()
  std::vector<std::vector<float>> spare;  // buffers for takeBuffer
};

constexpr std::size_t kPooledCells = std::size_t(1) << 18;  // smaller buffers are not worth keeping
constexpr std::size_t kSpareBuffers = 8;

// Keeps a buffer for takeBuffer: a few, together within a quarter of the budget.
void spareLocked(Store& s, std::vector<float>& cells) {
  if (!s.holding || cells.capacity() < kPooledCells || s.spare.size() >= kSpareBuffers) return;
  std::size_t bytes = cells.capacity() * sizeof(float);
  for (const auto& v : s.spare) bytes += v.capacity() * sizeof(float);
  if (bytes > s.budget / 4) return;
  cells.clear();
  s.spare.push_back(std::move(cells));
}

// The cells of an entry nobody else reads any more go back to the pool.
void recycleLocked(Store& s, std::shared_ptr<const held::Entry>&& e) {
  if (!e || e.use_count() != 1) return;
  spareLocked(s, const_cast<std::vector<float>&>(e->raster.cells));
}

Store& store() {
  static Store s;
  return s;
}

thread_local std::vector<std::string> runOutputs;
thread_local std::vector<fs::path> runWrittenBehind;  // new kept outputs of the run on this thread
thread_local std::vector<fs::path> nextRunDiscards, runDiscards;
thread_local const held::FailureWords* outputWords = nullptr;  // see OutputWords

bool startsWithMark(const std::string& name) { return name.rfind("~$~", 0) == 0; }

// The key of a raster file: its absolute path with the file name in lower case and a documentation
// name turned into its data name. Empty for a name that is not a raster's.
std::string fileKey(const fs::path& given) {
  fs::path p(base::normalizeSeparators(given.string()));
  std::string name = p.filename().string();
  std::string lower = base::lowerCase(name);
  if (lower.size() < 4) return {};
  const std::string ext = lower.substr(lower.size() - 4);
  if (ext == ".rdc") lower.replace(lower.size() - 4, 4, ".rst");
  else if (ext != ".rst") return {};
  std::error_code ec;
  fs::path folder = p.parent_path();
  if (folder.empty() || folder.is_relative()) folder = fs::absolute(folder, ec);
  return (folder.lexically_normal() / lower).string();
}

// The key of a raster that can be held (a temporary), else empty.
std::string key(const fs::path& given) {
  if (!startsWithMark(fs::path(base::normalizeSeparators(given.string())).filename().string())) return {};
  return fileKey(given);
}

constexpr std::size_t kWritesInFlight = 4;
constexpr std::size_t kWriters = 2;

// Waits until no write of the key is queued or going (the lock held by the caller).
void awaitWriteLocked(Store& s, std::unique_lock<std::mutex>& lock, const std::string& k) {
  s.changed.wait(lock, [&] { return s.writing.count(k) == 0; });
}

// Throws the failure of the key's write, when it failed (the lock held by the caller).
void throwFailedLocked(Store& s, const std::string& k) {
  if (auto f = s.failed.find(k); f != s.failed.end()) std::rethrow_exception(f->second);
}

// Waits for the write of the raster; when `report`, a failed one throws its failure.
void awaitWrite(const fs::path& rstOrRdc, bool report) {
  const std::string k = fileKey(rstOrRdc);
  if (k.empty()) return;
  Store& s = store();
  std::unique_lock lock(s.m);
  awaitWriteLocked(s, lock, k);
  if (report) throwFailedLocked(s, k);
}

thread_local bool backgroundWriter = false;

void writerLoop(Store& s) {
  backgroundWriter = true;  // its own file lookups never wait for the writes
  for (;;) {
    std::shared_ptr<Writing> job;
    {
      std::unique_lock lock(s.m);
      s.changed.wait(lock, [&] { return s.stopWriters || !s.queue.empty(); });
      if (s.queue.empty()) return;
      job = std::move(s.queue.front());
      s.queue.pop_front();
    }
    std::exception_ptr failure;
    try {
      held::writeFilesThen(job->rst, job->type, job->cells, [&] {
        std::lock_guard lock(s.m);
        job->docTaken = true;
        return job->docBytes;
      });
    } catch (const FormatError& e) {
      // Named as the module names a write of its output that fails as it runs.
      failure = job->words ? std::make_exception_ptr(ModuleError(job->words(e.what()))) : std::current_exception();
    } catch (...) {
      failure = std::current_exception();
    }
    {
      std::lock_guard lock(s.m);
      const std::string k = fileKey(job->rst);
      auto it = s.writing.find(k);
      if (it != s.writing.end() && it->second == job) s.writing.erase(it);
      if (failure) s.failed[k] = failure;
      else s.failed.erase(k);
      if (failure && !s.writeFailure) s.writeFailure = failure;
      spareLocked(s, job->cells);
    }
    s.changed.notify_all();
  }
}

// Waits for every write and ends the writers; gives the first failure of the scope.
std::exception_ptr endWriters(Store& s) {
  std::vector<std::thread> writers;
  std::exception_ptr failure;
  {
    std::unique_lock lock(s.m);
    s.changed.wait(lock, [&] { return s.writing.empty(); });
    s.stopWriters = true;
    writers.swap(s.writers);
    failure = s.writeFailure;
  }
  s.changed.notify_all();
  for (auto& t : writers) t.join();
  {
    std::lock_guard lock(s.m);
    s.stopWriters = false;
  }
  return failure;
}

std::size_t entryBytes(const held::Entry& e) { return e.raster.cells.size() * sizeof(float); }

std::size_t defaultBudget() {
  if (const char* mb = std::getenv("HYDRO_GIS_HOLD_MB")) {
    if (auto v = base::parseWhole(mb); v && *v >= 0) return std::size_t(*v) << 20;
  }
  std::size_t available = 0;
  std::ifstream meminfo("/proc/meminfo");
  std::string label;
  std::size_t kb = 0;
  std::string unit;
  while (meminfo >> label >> kb >> unit)
    if (label == "MemAvailable:") {
      available = kb << 10;
      break;
    }
  return std::max<std::size_t>(available / 2, std::size_t(256) << 20);
}

// Takes the entry of a key out of the store (the caller writes it or lets it go).
std::shared_ptr<const held::Entry> takeLocked(Store& s, const std::string& k) {
  auto it = s.slots.find(k);
  if (it == s.slots.end()) return nullptr;
  std::shared_ptr<const held::Entry> e = std::move(it->second.entry);
  s.bytes -= entryBytes(*e);
  s.slots.erase(it);
  return e;
}

void writeOut(const held::Entry& e) { held::writeFiles(e.rst, e.type, e.raster.cells, e.docBytes); }

// Writes every held raster (in the order of their names) and empties the store. The first failure
// is thrown once every other raster has been tried.
void writeAll(Store& s) {
  std::map<std::string, Slot> slots;
  {
    std::lock_guard lock(s.m);
    slots.swap(s.slots);
    s.bytes = 0;
  }
  // Files of different names are written side by side.
  std::vector<const held::Entry*> pending;
  for (auto& [k, slot] : slots)
    if (!slot.entry->taken) pending.push_back(slot.entry.get());  // a taken one its caller deletes
  std::vector<std::exception_ptr> failures(pending.size());
  std::atomic<std::size_t> next{0};
  auto writer = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < pending.size();) {
      try {
        writeOut(*pending[i]);
      } catch (...) {
        failures[i] = std::current_exception();
      }
    }
  };
  const std::size_t threads = std::min<std::size_t>({4, pending.size(), surface::workerThreads()});
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(writer);
  writer();
  for (auto& t : pool) t.join();
  for (const auto& f : failures)
    if (f) std::rethrow_exception(f);
}

// Anything that looks a held raster up by its file name gets the file itself; one being written
// is there once its write ends, and one whose write failed gives that failure.
void onLookup(std::string_view path) {
  if (backgroundWriter || !held::active()) return;
  held::materialize(fs::path(std::string(path)));
}

void removeFiles(const fs::path& rst) {
  std::string doc = base::normalizeSeparators(rst.string());
  if (doc.size() >= 2) doc.replace(doc.size() - 2, 2, "dc");
  for (const std::string& f : {base::normalizeSeparators(rst.string()), doc}) {
    try {
      if (auto found = base::resolveExisting(f)) {
        std::error_code ec;
        fs::remove(*found, ec);
      }
    } catch (const std::exception&) {
      // two spellings: neither is ours to pick
    }
  }
}

}  // namespace

TemporariesInMemory::TemporariesInMemory() {
  Store& s = store();
  std::lock_guard lock(s.m);
  if (s.depth++ == 0) {
    outer_ = true;
    const char* env = std::getenv("HYDRO_GIS_HOLD");
    s.holding = s.enabled && !(env && std::string_view(env) == "0");
    s.budget = defaultBudget();
    if (s.holding) base::setLookupHook(&onLookup);
  }
}

TemporariesInMemory::~TemporariesInMemory() {
  if (outer_) {
    // Whatever is still held leaves memory, also when the command failed or finish() threw.
    try {
      endWriters(store());
      writeAll(store());
    } catch (...) {
      // the command's own failure (or success) is what the caller hears of
    }
  }
  Store& s = store();
  std::lock_guard lock(s.m);
  if (--s.depth == 0) {
    base::setLookupHook(nullptr);
    s.holding = false;
    s.spare.clear();
    s.writeFailure = nullptr;
    s.failed.clear();
  }
}

void TemporariesInMemory::finish() {
  if (!outer_ || finished_) return;
  finished_ = true;
  std::exception_ptr failure = endWriters(store());
  try {
    writeAll(store());
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

void setTemporariesInMemory(bool on) {
  Store& s = store();
  std::lock_guard lock(s.m);
  s.enabled = on;
}

std::vector<std::vector<fs::path>> lastUses(const std::vector<std::vector<std::string>>& runs,
                                            const fs::path& folder) {
  std::vector<std::vector<fs::path>> out(runs.size());
  std::map<std::string, std::size_t> last;  // key -> last run naming it
  std::map<std::string, fs::path> path;
  for (std::size_t i = 0; i < runs.size(); ++i)
    for (const std::string& given : runs[i]) {
      std::string name = base::normalizeSeparators(given);
      const std::string file = fs::path(name).filename().string();
      if (!startsWithMark(file)) continue;
      if (fs::path(file).extension().empty()) name += ".rst";
      const fs::path p = name.find('/') == std::string::npos ? folder / name : fs::path(name);
      const std::string k = key(p);
      if (k.empty()) continue;
      last[k] = i;
      path[k] = p;
    }
  for (const auto& [k, i] : last) out[i].push_back(path[k]);
  return out;
}

void discardTemporary(const fs::path& rst) {
  const std::string k = key(rst);
  if (!k.empty()) {
    Store& s = store();
    std::lock_guard lock(s.m);
    recycleLocked(s, takeLocked(s, k));
  }
  removeFiles(rst);
}

void discardAfterNextRun(const std::vector<fs::path>& rsts) {
  nextRunDiscards.insert(nextRunDiscards.end(), rsts.begin(), rsts.end());
}

void discardTemporaries(const fs::path& folder, std::string_view mask) {
  // A raster only one of whose two files the mask names goes to its files, so that the deletion
  // that follows leaves the other file as it would have.
  std::vector<std::shared_ptr<const held::Entry>> halves;
  {
    Store& s = store();
    std::lock_guard lock(s.m);
    if (s.slots.empty()) return;
    std::error_code ec;
    fs::path f(base::normalizeSeparators(folder.string()));
    if (f.is_relative()) f = fs::absolute(f, ec);
    const fs::path dir = f.lexically_normal();
    for (auto it = s.slots.begin(); it != s.slots.end();) {
      const fs::path& rst = it->second.entry->rst;
      fs::path own(base::normalizeSeparators(rst.string()));
      if (own.is_relative()) own = fs::absolute(own, ec);
      std::string doc = own.filename().string();
      doc.replace(doc.size() - 2, 2, "dc");
      const bool inFolder = (own.lexically_normal().parent_path() / "") == (dir / "");
      const bool data = inFolder && base::maskMatch(mask, own.filename().string());
      const bool documentation = inFolder && base::maskMatch(mask, doc);
      if (data || documentation) {
        s.bytes -= entryBytes(*it->second.entry);
        std::shared_ptr<const held::Entry> e = std::move(it->second.entry);
        it = s.slots.erase(it);
        if (data && documentation) recycleLocked(s, std::move(e));
        else halves.push_back(std::move(e));
      } else {
        ++it;
      }
    }
  }
  for (const auto& e : halves) writeOut(*e);
}

namespace held {

bool active() {
  Store& s = store();
  std::lock_guard lock(s.m);
  return s.holding;
}

bool holds(const fs::path& rst, const WriteOptions& options, DataType requested) {
  if (options.ascii || requested == DataType::Rgb24) return false;
  if (key(rst).empty()) return false;
  return active();
}

void put(const fs::path& rst, DataType type, std::string docBytes, std::vector<float>&& cells, bool nonFinite,
         bool negativeZero) {
  const std::string k = key(rst);
  auto e = std::make_shared<Entry>();
  e->rst = fs::path(base::normalizeSeparators(rst.string()));
  e->type = type;
  std::string docName = e->rst.filename().string();
  docName.replace(docName.size() - 2, 2, "dc");
  e->raster.doc = parseRasterDoc(docBytes, docName);
  e->docBytes = std::move(docBytes);
  e->raster.cells = std::move(cells);
  float* out = e->raster.cells.data();
  const std::size_t n = e->raster.cells.size();
  // Every type stores a non-finite cell as 0; the integer types store -0 as 0.
  if (nonFinite)
    for (std::size_t i = 0; i < n; ++i) out[i] = std::isfinite(out[i]) ? out[i] : 0.0f;
  if (type != DataType::Real && negativeZero)
    for (std::size_t i = 0; i < n; ++i) out[i] += 0.0f;
  // Whether the name is new to the folder, for the removal of a failed run's outputs.
  bool existed = false;
  {
    Store& s = store();
    std::lock_guard lock(s.m);
    existed = s.slots.count(k) > 0;
  }
  if (!existed) {
    try {
      existed = base::resolveExisting(e->rst.string()).has_value();
    } catch (const std::exception&) {
      existed = true;
    }
  }
  std::vector<std::shared_ptr<const Entry>> spill;
  {
    Store& s = store();
    std::lock_guard lock(s.m);
    recycleLocked(s, takeLocked(s, k));
    s.bytes += entryBytes(*e);
    s.slots[k] = Slot{std::move(e), ++s.clock};
    // Over the budget the least recently used go to their files.
    while (s.bytes > s.budget && s.slots.size() > 1) {
      auto oldest = s.slots.end();
      for (auto it = s.slots.begin(); it != s.slots.end(); ++it)
        if (it->first != k && (oldest == s.slots.end() || it->second.used < oldest->second.used)) oldest = it;
      if (oldest == s.slots.end()) break;
      spill.push_back(takeLocked(s, oldest->first));
    }
  }
  if (!existed) runOutputs.push_back(k);
  for (const auto& old : spill) writeOut(*old);
}

std::shared_ptr<const Entry> find(const fs::path& rstOrRdc) {
  const std::string k = fileKey(rstOrRdc);
  if (k.empty()) return nullptr;
  Store& s = store();
  std::unique_lock lock(s.m);
  auto it = s.slots.find(k);
  if (it == s.slots.end()) {
    // A kept raster being written is read from its files, once they are there; one whose write
    // failed gives that failure.
    if (s.writing.count(k)) awaitWriteLocked(s, lock, k);
    throwFailedLocked(s, k);
    return nullptr;
  }
  it->second.used = ++s.clock;
  return it->second.entry;
}

bool writeBehind(const fs::path& rst, DataType type, std::string docBytes, std::vector<float>&& cells) {
  const std::string k = fileKey(rst);
  if (k.empty() || !active()) return false;
  // Whether the name is new to the folder, for the removal of a failed run's outputs.
  bool existed = true;
  try {
    existed = base::resolveExisting(rst.string()).has_value();
  } catch (const std::exception&) {
  }
  if (!existed) runWrittenBehind.push_back(rst);
  Store& s = store();
  {
    std::unique_lock lock(s.m);
    if (!s.holding) return false;
    // The same name written again goes after the write before it; a few writes at a time.
    awaitWriteLocked(s, lock, k);
    s.changed.wait(lock, [&] { return s.writing.size() < kWritesInFlight; });
    if (s.writeFailure) std::rethrow_exception(s.writeFailure);
    auto job = std::make_shared<Writing>();
    job->rst = fs::path(base::normalizeSeparators(rst.string()));
    job->type = type;
    job->docBytes = std::move(docBytes);
    job->cells = std::move(cells);
    if (outputWords) job->words = *outputWords;
    s.writing[k] = job;
    s.queue.push_back(std::move(job));
    while (s.writers.size() < kWriters) s.writers.emplace_back([&s] { writerLoop(s); });
  }
  s.changed.notify_all();
  return true;
}

bool editWritingDoc(const fs::path& rst, const std::function<std::string(const std::string&)>& edit) {
  const std::string k = fileKey(rst);
  if (k.empty()) return false;
  Store& s = store();
  std::unique_lock lock(s.m);
  auto it = s.writing.find(k);
  if (it == s.writing.end()) return false;
  if (it->second->docTaken) {
    awaitWriteLocked(s, lock, k);
    return false;
  }
  it->second->docBytes = edit(it->second->docBytes);
  return true;
}

void materialize(const fs::path& rstOrRdc) {
  const std::string k = key(rstOrRdc);
  if (k.empty()) {
    awaitWrite(rstOrRdc, true);
    return;
  }
  std::shared_ptr<const Entry> e;
  {
    Store& s = store();
    std::lock_guard lock(s.m);
    e = takeLocked(s, k);
  }
  if (e && !e->taken) writeOut(*e);
}

void setDocBytes(const fs::path& rst, std::string docBytes) {
  const std::string k = key(rst);
  Store& s = store();
  std::lock_guard lock(s.m);
  auto it = s.slots.find(k);
  if (it == s.slots.end()) return;
  const Entry& old = *it->second.entry;
  std::string docName = old.rst.filename().string();
  docName.replace(docName.size() - 2, 2, "dc");
  RasterDoc doc = parseRasterDoc(docBytes, docName);
  if (it->second.entry.use_count() == 1) {
    auto& e = const_cast<Entry&>(old);
    e.raster.doc = std::move(doc);
    e.docBytes = std::move(docBytes);
    return;
  }
  // Someone reads it now: a new entry with its own copy.
  auto e = std::make_shared<Entry>(old);
  e->raster.doc = std::move(doc);
  e->docBytes = std::move(docBytes);
  it->second.entry = std::move(e);
}

std::vector<float> cellsFor(const fs::path& rst, const std::shared_ptr<const Entry>& found) {
  if (found->taken)
    throw FormatError("'" + found->rst.string() + "': internal error: its cells were read once as the last time");
  const std::string k = key(rst);
  bool last = false;
  for (const fs::path& p : runDiscards)
    if (key(p) == k) last = true;
  if (last) {
    Store& s = store();
    std::unique_lock lock(s.m);
    auto it = s.slots.find(k);
    // Nobody but the store and this reader holds it: the cells move, the documentation stays.
    if (it != s.slots.end() && it->second.entry == found && found.use_count() == 2) {
      auto ghost = std::make_shared<Entry>();
      ghost->rst = found->rst;
      ghost->type = found->type;
      ghost->docBytes = found->docBytes;
      ghost->raster.doc = found->raster.doc;
      ghost->taken = true;
      s.bytes -= entryBytes(*found);
      it->second.entry = std::move(ghost);
      lock.unlock();
      // `found` is now the only owner.
      return std::move(const_cast<std::vector<float>&>(found->raster.cells));
    }
  }
  std::vector<float> out = takeBuffer(found->raster.cells.size());
  copyCells(found->raster.cells, out);
  return out;
}

OutputWords::OutputWords(FailureWords words) : words_(std::move(words)), previous_(outputWords) {
  outputWords = &words_;
}

OutputWords::~OutputWords() { outputWords = previous_; }

void throwWriteFailure() {
  Store& s = store();
  std::lock_guard lock(s.m);
  if (s.writeFailure) std::rethrow_exception(s.writeFailure);
}

void beginRun() {
  runOutputs.clear();
  runWrittenBehind.clear();
  runDiscards.swap(nextRunDiscards);
  nextRunDiscards.clear();
}

void endRun() {
  std::vector<fs::path> doomed;
  doomed.swap(runDiscards);
  for (const fs::path& p : doomed) discardTemporary(p);
}

void dropRunOutputs() {
  {
    Store& s = store();
    std::lock_guard lock(s.m);
    for (const std::string& k : runOutputs) recycleLocked(s, takeLocked(s, k));
    runOutputs.clear();
  }
  // New kept outputs go once written, as a failed run's committed files do.
  std::vector<fs::path> written;
  written.swap(runWrittenBehind);
  for (const fs::path& p : written) {
    awaitWrite(p, false);
    removeFiles(p);
  }
}

std::vector<float> takeBuffer(std::size_t n) {
  std::vector<float> out;
  {
    Store& s = store();
    std::lock_guard lock(s.m);
    // The smallest spare buffer that holds n cells.
    std::size_t best = s.spare.size();
    for (std::size_t i = 0; i < s.spare.size(); ++i)
      if (s.spare[i].capacity() >= n && (best == s.spare.size() || s.spare[i].capacity() < s.spare[best].capacity()))
        best = i;
    if (best < s.spare.size()) {
      out = std::move(s.spare[best]);
      s.spare.erase(s.spare.begin() + std::ptrdiff_t(best));
      return out;
    }
  }
  base::reserveLarge(out, n);
  return out;
}

void giveBuffer(std::vector<float>&& cells) {
  if (cells.capacity() < kPooledCells) return;
  Store& s = store();
  std::lock_guard lock(s.m);
  spareLocked(s, cells);
}

}  // namespace held

}  // namespace gis
