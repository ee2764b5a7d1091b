/*
 * Makes scratch files beside a target and later sweeps those left by processes that no longer run.
 * Each name holds the owner and a run tag: the process id joined by '-' to its start time from
 * /proc. removeDeadRunTemporaries reads the tag back out of the name and asks runIsAlive, so a
 * later process that reuses the id does not keep a dead run's files.
 */
#include "platform/base/run_temporaries.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace base {
namespace {

namespace fs = std::filesystem;

// Field 22 of /proc/<pid>/stat (the start time), or empty when there is no such process. The
// command name (field 2) may hold blanks and parentheses: the fields after it start past its last
// ')'.
std::string startTimeOf(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string stat;
  if (!in || !std::getline(in, stat)) return {};
  // rfind finds the ')' that closes the command name even when the name holds ')' itself. Fields 3
  // to 22 are then read by blanks, leaving field 22 in `field`.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream rest(stat.substr(close + 1));
  std::string field;
  for (int k = 3; k <= 22; ++k)
    if (!(rest >> field)) return {};
  return field;
}

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::string runTag() {
  // Worked out again in a child made by fork, which inherits the parent's.
  thread_local pid_t taggedPid = 0;
  thread_local std::string tag;
  if (taggedPid != ::getpid()) {
    taggedPid = ::getpid();
    const std::string pid = std::to_string(taggedPid);
    // When /proc cannot be read the tag is "<pid>-". removeDeadRunTemporaries never matches such a
    // tag, so its files are never swept.
    tag = pid + "-" + startTimeOf(pid);
  }
  return tag;
}

bool runIsAlive(std::string_view tag) {
  const std::size_t dash = tag.find('-');
  if (dash == std::string_view::npos) return false;
  const std::string_view pid = tag.substr(0, dash), start = tag.substr(dash + 1);
  if (!allDigits(pid) || !allDigits(start)) return false;
  // A reused id has another start time, so the tag of an ended run reads as dead even while its id
  // runs again.
  return startTimeOf(std::string(pid)) == start;
}

fs::path runTemporaryBeside(const fs::path& target, std::string_view owner) {
  static std::atomic<unsigned> counter{0};
  const std::string stem = ".~" + std::string(owner) + "." + runTag() + ".";
  for (int attempt = 0; attempt < 100000; ++attempt) {
    fs::path candidate = target;
    candidate += stem + std::to_string(++counter);
    // O_EXCL fails with EEXIST when the name exists, so two callers never get the same file.
    // O_NOFOLLOW refuses a symbolic link at that name. The empty file stays for the caller.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    // Only a taken name is retried with the next counter value; any other error ends the loop and
    // throws.
    if (errno != EEXIST) break;
  }
  throw std::runtime_error("cannot write beside '" + target.string() + "': the folder is missing or not writable");
}

std::size_t removeDeadRunTemporaries(const fs::path& folder, std::string_view owner) {
  const std::string marker = ".~" + std::string(owner) + ".";
  std::size_t removed = 0;
  std::error_code ec;
  // An unreadable folder or a failed step ends the sweep quietly with the count so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // "<target>.~<owner>.<pid>-<start>.<n>": the tag sits between the last marker and the last dot.
    const std::size_t at = name.rfind(marker);
    if (at == std::string::npos) continue;
    const std::string tail = name.substr(at + marker.size());
    const std::size_t dot = tail.rfind('.');
    if (dot == std::string::npos || !allDigits(std::string_view(tail).substr(dot + 1))) continue;
    const std::string tag = tail.substr(0, dot);
    const std::size_t dash = tag.find('-');
    if (dash == std::string::npos || !allDigits(tag.substr(0, dash)) || !allDigits(tag.substr(dash + 1))) continue;
    if (runIsAlive(tag)) continue;
    std::error_code rm;
    if (!it->is_symlink(rm) && !it->is_regular_file(rm)) continue;
    if (fs::remove(it->path(), rm)) ++removed;
  }
  return removed;
}

}  // namespace base
