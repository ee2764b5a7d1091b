#pragma once
// Another program a test runs beside itself (two programs on one folder): started with
// posix_spawn, its standard input and output piped to the test, killed if it still runs when the
// object goes. Header-only and free of GoogleTest, so any test may include it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

class OtherProgram {
 public:
  // Runs `program` with `args`, in this process's environment with `environment` ("NAME=value")
  // added or replacing.
  OtherProgram(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& environment = {}) {
    ::signal(SIGPIPE, SIG_IGN);  // a line sent to a program that has ended is not this test's end
    int toIt[2], fromIt[2];
    if (::pipe2(toIt, O_CLOEXEC) != 0) throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    if (::pipe2(fromIt, O_CLOEXEC) != 0) {
      ::close(toIt[0]);
      ::close(toIt[1]);
      throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    }
    std::vector<std::string> argText{program};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<std::string> envText(environment);
    for (char** e = environ; *e; ++e) {
      const std::string entry(*e);
      const std::string name = entry.substr(0, entry.find('=') + 1);
      bool replaced = false;
      for (const std::string& mine : environment) replaced = replaced || mine.rfind(name, 0) == 0;
      if (!replaced) envText.push_back(entry);
    }
    std::vector<char*> argv, envp;
    for (std::string& a : argText) argv.push_back(a.data());
    for (std::string& e : envText) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toIt[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromIt[1], 1);
    const int failed = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(toIt[0]);
    ::close(fromIt[1]);
    in_ = toIt[1];
    out_ = fromIt[0];
    if (failed) {
      pid_ = -1;
      throw std::runtime_error("cannot start " + program + ": " + std::strerror(failed));
    }
  }
  ~OtherProgram() {
    ::close(in_);
    ::close(out_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;

  pid_t pid() const { return pid_; }

  // The next line the program writes to its standard output, without its line end; "" once it
  // has closed it (ended).
  std::string line() {
    std::string text;
    char c;
    while (::read(out_, &c, 1) == 1 && c != '\n') text += c;
    return text;
  }
  // Writes a line to its standard input; false when it no longer reads (it has ended).
  bool send(const std::string& text) {
    const std::string bytes = text + "\n";
    return ::write(in_, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  }
  // Waits for its end: its exit code, or -1 when a signal ended it.
  int exitCode() {
    if (pid_ <= 0) return exit_;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exit_;
  }
  // Ends it at once (SIGKILL: nothing of its own runs), and waits for that.
  void kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    exitCode();
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  int exit_ = -1;
};

}  // namespace testsupport
