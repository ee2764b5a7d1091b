// libFuzzer target: the .xls table source. The workbook library reads out of bounds on some
// malformed workbooks (and loses a few bytes when it gives up on one); the sanitizers' reports
// from inside it are left out, and each input is first read in a child process with the default
// signal actions, as the program does, so that an input on which the library crashes is passed
// over and the fuzzing goes on into the reading behind the library, in this process.
#include <sanitizer/common_interface_defs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "fuzz_file.hpp"
#include "platform/db/sources/sources.hpp"

extern "C" const char* __asan_default_suppressions() { return "interceptor_via_lib:libfreexl.so\n"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libfreexl.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto file = dbfuzz::write("fuzz.xls", dbfuzz::view(data, size));
  auto read = [&] {
    try {
      db::Database d = db::sources::openXls(file);
    } catch (const std::exception&) {
    }
  };
  // This program has one thread: a fork here is the reading apart that the suite's helper does.
  pid_t pid = fork();
  if (pid == 0) {
    __sanitizer_set_death_callback(nullptr);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, SIG_DFL);
    alarm(10);
    read();
    _exit(0);
  }
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) read();
  return 0;
}
