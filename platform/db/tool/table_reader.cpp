// table-reader: reads one Access file, workbook or SPSS file into a SQLite file, for the programs
// of the suite, which start it rather than run the format's library in their own process.
//   table-reader KIND FILE TABLE IMAGE NOTES MEMORY SECONDS
// KIND is ".mdb", ".xls" or ".sav"; TABLE names the table of a ".sav". IMAGE receives the tables;
// NOTES the warnings of the reading, each ended by a NUL byte; or, when the file is refused (exit 3),
// the error's code and message. MEMORY limits the data segment (bytes, 0: none; no limit in builds
// under AddressSanitizer, whose shadow memory no such limit admits), SECONDS the processor time.
// Exit 4: memory ran out; 5 or 6: the image or the notes cannot be written (5: no room left).
#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/db/sources/apart.hpp"
#include "platform/db/sources/sources.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define TABLE_READER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TABLE_READER_ASAN 1
#endif
#endif

#ifdef TABLE_READER_ASAN
// The libraries lose memory on damaged files; that ends with the helper and is not reported. New
// memory is left as the C library leaves it (not filled), so that the libraries, which read some
// of theirs before writing it, behave as in the normal build. Their own over-reads are theirs to
// mend: this build checks the suite's code.
extern "C" const char* __asan_default_options() { return "detect_leaks=0:max_malloc_fill_size=0"; }
extern "C" const char* __asan_default_suppressions() {
  return "interceptor_via_lib:libmdb.so\ninterceptor_via_lib:libfreexl.so\ninterceptor_via_lib:libreadstat.so\n";
}
#endif

namespace {

using namespace db::sources;

void setLimit(int resource, rlim_t soft, rlim_t hard) {
  rlimit l{soft, hard};
  ::setrlimit(resource, &l);
}

// glib ends the process when an allocation fails; under the memory limit that is the limit.
void onFatal(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
  if (message && std::string(message).find("allocate") != std::string::npos) ::_exit(kReaderOutOfMemory);
  ::_exit(kReaderOutOfMemory + 10);
}

#ifndef TABLE_READER_ASAN
// The memory limit in kB, for the handler below.
long long limitKb = 0;

// The data segment in use now, in kB (VmData of /proc/self/status); -1 when unknown. Only calls
// that a signal handler may make.
long long dataKb() {
  int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char buf[4096];
  ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return -1;
  buf[n] = 0;
  for (char* p = buf; *p; ++p) {
    if ((p == buf || p[-1] == '\n') && p[0] == 'V' && p[1] == 'm' && p[2] == 'D' && p[3] == 'a' && p[4] == 't' &&
        p[5] == 'a' && p[6] == ':') {
      long long kb = 0;
      for (p += 7; *p == ' ' || *p == '\t'; ++p) {
      }
      for (; *p >= '0' && *p <= '9'; ++p) kb = kb * 10 + (*p - '0');
      return kb;
    }
  }
  return -1;
}

// A library that finds no memory under the limit often aborts or dereferences the null it got:
// ended so near the limit, that is the limit, not a crash. Otherwise the signal's default action.
void onFatalSignal(int sig) {
  if (limitKb > 0) {
    long long kb = dataKb();
    if (kb >= 0 && kb + 64 * 1024 >= limitKb) ::_exit(kReaderOutOfMemory);
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}
#endif

// A file of the temporary folder that cannot be written ends the helper with the status that
// says why: no room there, or another reason.
[[noreturn]] void scratchFailed(int error) {
  ::_exit(error == ENOSPC || error == EDQUOT ? kReaderScratchFull : kReaderScratchUnwritable);
}

void writeNotes(const std::string& file, const std::vector<std::string>& notes) {
  std::string bytes;
  for (const std::string& n : notes) bytes.append(n.c_str(), n.size() + 1);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) scratchFailed(errno);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) scratchFailed(n < 0 ? errno : ENOSPC);
    done += std::size_t(n);
  }
  if (::close(fd) != 0 && errno != EINTR) scratchFailed(errno);
}

void writeImage(const db::Database& image, const std::string& file) {
  sqlite3* out = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_backup* b = sqlite3_backup_init(out, "main", image.handle(), "main");
    rc = b ? sqlite3_backup_step(b, -1) : sqlite3_errcode(out);
    if (b) sqlite3_backup_finish(b);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  const int error = out ? sqlite3_system_errno(out) : 0;
  sqlite3_close(out);
  if (rc != SQLITE_OK) scratchFailed(rc == SQLITE_FULL ? ENOSPC : error);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8) return kReaderUsage;
  const std::string kind = argv[1], notes = argv[5];
  const db::fs::path file = argv[2];
  const std::string table = argv[3], image = argv[4];
  char* end = nullptr;
  const unsigned long long memory = std::strtoull(argv[6], &end, 10);
  const unsigned long long seconds = std::strtoull(argv[7], &end, 10);
  setLimit(RLIMIT_CORE, 0, 0);
  if (seconds > 0) setLimit(RLIMIT_CPU, rlim_t(seconds), rlim_t(seconds + 5));
#ifndef TABLE_READER_ASAN
  if (memory > 0) {
    setLimit(RLIMIT_DATA, rlim_t(memory), rlim_t(memory));
    limitKb = (long long)(memory / 1024);
    // The handler runs on a stack of its own: the signal may come from a stack that is used up.
    static char altStack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    ::sigaltstack(&ss, nullptr);
    struct sigaction sa {};
    sa.sa_handler = onFatalSignal;
    sa.sa_flags = SA_ONSTACK;
    for (int sig : {SIGABRT, SIGSEGV, SIGBUS}) ::sigaction(sig, &sa, nullptr);
  }
#else
  (void)memory;
#endif
  g_log_set_handler("GLib", GLogLevelFlags(G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION), onFatal,
                    nullptr);
  std::set_new_handler([] { ::_exit(kReaderOutOfMemory); });
  try {
    std::vector<std::string> warnings;
    db::Database read = kind == ".mdb"   ? openJet(file, &warnings)
                        : kind == ".xls" ? openXls(file)
                        : kind == ".sav" ? openSav(file, table, &warnings)
                                         : throw db::Error(SQLITE_MISUSE, "table-reader: clase de archivo " + kind);
    writeImage(read, image);
    writeNotes(notes, warnings);
    return 0;
  } catch (const db::Error& e) {
    writeNotes(notes, {std::to_string(e.code()), e.what()});
  } catch (const std::bad_alloc&) {
    return kReaderOutOfMemory;
  } catch (const std::exception& e) {
    writeNotes(notes, {std::to_string(SQLITE_ERROR), e.what()});
  }
  return kReaderRefused;
}
