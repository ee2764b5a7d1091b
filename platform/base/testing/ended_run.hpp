#pragma once
// The run tag ("<pid>-<start time>", as base::runTag makes it) of a process that has ended: a
// child that exits at once, its start time read while it waits to be reaped.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace testsupport {

inline std::string startTimeOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  std::string rest = line.substr(line.rfind(')') + 2);  // field 3 on
  for (int k = 3; k < 22; ++k) rest = rest.substr(rest.find(' ') + 1);
  return rest.substr(0, rest.find(' '));
}

inline std::string endedRunTag() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  const std::string tag = std::to_string(child) + "-" + startTimeOf(child);
  ::waitpid(child, nullptr, 0);
  return tag;
}

}  // namespace testsupport
