// Starting the table-reader helper on a file, waiting for it within its time, and taking the image
// it wrote. The helper is a program of its own started with posix_spawn (never a fork of this
// program, whose other threads may hold locks the copy would wait on for ever).
#include "platform/db/sources/apart.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/db/sources/sources.hpp"

extern char** environ;

namespace db::sources {

namespace {

// The temporary folder as the system names it (TMPDIR, TMP, TEMP or TEMPDIR, else /tmp), whether
// or not it exists.
fs::path temporaryFolder() {
  for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"})
    if (const char* v = std::getenv(name); v && *v) return v;
  return "/tmp";
}

bool noRoom(int error) { return error == ENOSPC || error == EDQUOT; }

// Why nothing can be written in the temporary folder, as the end of a message.
std::string scratchProblem(const fs::path& folder, int error) {
  if (noRoom(error)) return "la carpeta temporal " + folder.string() + " está llena.";
  std::error_code ec;
  if (error == ENOENT || error == ENOTDIR || !fs::is_directory(folder, ec))
    return "la carpeta temporal " + folder.string() + " no existe.";
  return "no se puede escribir en la carpeta temporal " + folder.string() + ".";
}

// A folder of this read's own under the temporary folder, removed with what is in it.
class ScratchFolder {
 public:
  explicit ScratchFolder(const fs::path& file) : parent_(temporaryFolder()) {
    std::string pattern = (parent_ / "table-reader-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      const int error = errno;
      throw Error(noRoom(error) ? SQLITE_FULL : SQLITE_CANTOPEN,
                  "No se puede leer " + file.string() + ": " + scratchProblem(parent_, error));
    }
    dir_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  fs::path operator/(const char* name) const { return dir_ / name; }
  const fs::path& parent() const { return parent_; }

 private:
  fs::path parent_, dir_;
};

// How each kind of file is named in messages.
struct Naming {
  const char* subject;  // "La base de datos "
  const char* damaged;  // "dañada"
  const char* it;       // "ella"
  const char* library;  // what the library reads
};

Naming namingOf(const std::string& kind) {
  if (kind == ".xls") return {"El libro ", "dañado", "él", "los libros .xls"};
  if (kind == ".sav") return {"El archivo SPSS ", "dañado", "él", "los archivos SPSS"};
  return {"La base de datos ", "dañada", "ella", "los archivos de Access"};
}

std::string duration(std::chrono::seconds s) {
  if (s.count() < 120) return std::to_string(s.count()) + " segundos";
  return std::to_string((s.count() + 30) / 60) + " minutos";
}

std::string readWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> records(const std::string& notes) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < notes.size()) {
    std::size_t end = notes.find('\0', start);
    if (end == std::string::npos) end = notes.size();
    out.push_back(notes.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

enum class End { Exited, Signalled, TimedOut };

struct Outcome {
  End end = End::Exited;
  int code = 0;  // exit status or signal
};

// Waits for the helper, killing it once the time is up.
Outcome waitFor(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto pause = std::chrono::microseconds(200);
  int status = 0;
  while (true) {
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return {End::Signalled, 0};  // reaped elsewhere: nothing to take
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return {End::TimedOut, SIGKILL};
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(20000));
  }
  if (WIFEXITED(status)) return {End::Exited, WEXITSTATUS(status)};
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) return {End::TimedOut, SIGXCPU};
  return {End::Signalled, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

// Starts the helper with the given arguments; its output and errors go to `errors`. Returns its
// process id, or -1 with `error` set.
pid_t spawn(const fs::path& program, const std::vector<std::string>& args, const fs::path& errors, int& error) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // The helper starts with no signal blocked and every signal at its default action, whatever
  // this program's threads have set.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  error = rc;
  return rc == 0 ? pid : -1;
}

}  // namespace

ApartLimits defaultLimits(const fs::path& file) {
  constexpr std::uint64_t kGiB = std::uint64_t(1) << 30;
  long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
  std::uint64_t quarter = pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) / 4 : 2 * kGiB;
  std::error_code ec;
  std::uintmax_t size = fs::file_size(file, ec);
  if (ec) size = 0;
  ApartLimits l;
  l.memoryBytes = std::clamp(quarter, kGiB, 4 * kGiB);
  l.time = std::chrono::seconds(60 + 2 * std::int64_t(size >> 20));
  return l;
}

fs::path tableReaderProgram() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "table-reader";
  const fs::path dir = self.parent_path();
  for (const fs::path& c : {dir / "table-reader", dir.parent_path() / "bin" / "table-reader"})
    if (::access(c.c_str(), X_OK) == 0) return c;
  return dir / "table-reader";
}

Database readApart(const fs::path& file, const std::string& kind, const std::string& table,
                   std::vector<std::string>* warnings) {
  return readApart(file, kind, table, warnings, defaultLimits(file));
}

Database readApart(const fs::path& file, const std::string& kind, const std::string& table,
                   std::vector<std::string>* warnings, const ApartLimits& limits) {
  const Naming n = namingOf(kind);
  const std::string subject = n.subject + file.string();
  const fs::path program = tableReaderProgram();
  ScratchFolder scratch(file);
  const fs::path image = scratch / "image.sqlite", notes = scratch / "notes", errors = scratch / "errors";
  int error = 0;
  pid_t pid = spawn(program,
                    {program.string(), kind, file.string(), table, image.string(), notes.string(),
                     std::to_string(limits.memoryBytes), std::to_string(limits.time.count())},
                    errors, error);
  if (pid < 0 && noRoom(error))
    throw Error(SQLITE_FULL, "No se puede leer " + file.string() + ": " + scratchProblem(scratch.parent(), error));
  if (pid < 0)
    throw Error(SQLITE_CANTOPEN, "No se puede leer " + file.string() + ": no se puede ejecutar el programa auxiliar " +
                                     program.string() + ".");
  const Outcome o = waitFor(pid, limits.time);
  if (o.end == End::Exited && (o.code == kReaderScratchFull || o.code == kReaderScratchUnwritable))
    throw Error(o.code == kReaderScratchFull ? SQLITE_FULL : SQLITE_CANTOPEN,
                "No se puede leer " + file.string() + ": " +
                    scratchProblem(scratch.parent(), o.code == kReaderScratchFull ? ENOSPC : EACCES));
  if (o.end == End::TimedOut)
    throw Error(SQLITE_CORRUPT, subject + " no se terminó de leer en " + duration(limits.time) + ": ¿está " +
                                    n.damaged + "?");
  if (o.end == End::Exited && o.code == kReaderRefused) {
    std::vector<std::string> r = records(readWhole(notes));
    int code = r.size() >= 2 ? std::atoi(r[0].c_str()) : SQLITE_ERROR;
    throw Error(code ? code : SQLITE_ERROR, r.size() >= 2 ? r[1] : subject + " no se puede leer.");
  }
  if (o.end == End::Exited && o.code == kReaderOutOfMemory)
    throw Error(SQLITE_NOMEM, subject + " necesitaría más de " + std::to_string(limits.memoryBytes >> 20) +
                                  " MB de memoria para leerse: ¿está " + n.damaged + "?");
  if (o.end == End::Exited && o.code == kReaderUsage)
    throw Error(SQLITE_MISUSE, "No se puede leer " + file.string() + ": el programa auxiliar " + program.string() +
                                   " no es de esta versión.");
  if (o.end != End::Exited || o.code != 0)
    throw Error(SQLITE_CORRUPT, subject + " está " + n.damaged + ": la biblioteca que lee " + n.library +
                                    " falla con " + n.it + ".");
  Database written = open(image, Access::ReadOnly);
  Database out = Database::openImage(file.string());
  copyImage(written, out);
  out.seal();
  if (warnings)
    for (std::string& w : records(readWhole(notes))) warnings->push_back(std::move(w));
  return out;
}

}  // namespace db::sources
