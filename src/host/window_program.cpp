/*
 * Finds the program that shows the window and replaces this process with it. The folder of the
 * running executable, read from /proc, gives the candidate paths; the first that is an executable
 * regular file wins, and exec passes the caller's arguments on. A build without
 * QOLT_WINDOW_PROGRAM gets an empty path, which ends in exit status 1.
 */
#include "host/window_program.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace qolt {

std::vector<std::string> window_program_candidates(const std::string& self, const std::string& name,
                                                   const std::string& relative_from_bin) {
  const std::size_t slash = self.rfind('/');
  if (slash == std::string::npos || name.empty()) return {};
  const std::string folder = self.substr(0, slash + 1);
  std::vector<std::string> found = {folder + name};
  // An empty or "." location would only repeat the first candidate. With self "/usr/bin/qolt" and
  // "../libexec", the second one begins "/usr/bin/../libexec/".
  if (!relative_from_bin.empty() && relative_from_bin != ".") {
    std::string other = folder + relative_from_bin;
    if (other.back() != '/') other += '/';
    found.push_back(other + name);
  }
  return found;
}

std::string window_program_path() {
#ifdef QOLT_WINDOW_PROGRAM
#ifndef QOLT_WINDOW_FROM_BIN
#define QOLT_WINDOW_FROM_BIN ""
#endif
  std::vector<char> self(4096);
  // readlink writes no terminating NUL, so the string below is built from the count n.
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (n <= 0) return QOLT_WINDOW_PROGRAM;  // looked up on the PATH
  const std::vector<std::string> candidates = window_program_candidates(
      std::string(self.data(), static_cast<std::size_t>(n)), QOLT_WINDOW_PROGRAM, QOLT_WINDOW_FROM_BIN);
  if (candidates.empty()) return QOLT_WINDOW_PROGRAM;
  for (const std::string& c : candidates) {
    struct stat st {};
    if (::stat(c.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(c.c_str(), X_OK) == 0) return c;
  }
  return candidates.front();
#else
  return {};
#endif
}

int hand_over_to_window(char** argv) {
  const std::string program = window_program_path();
  if (program.empty()) {
    std::cerr << "qolt: this build has no window; run with --headless (see --help)\n";
    return 1;
  }
  // A successful exec drops unflushed stream buffers, so pending output goes out first.
  std::cout.flush();
  if (program.find('/') == std::string::npos) {
    ::execvp(program.c_str(), argv);
  } else {
    ::execv(program.c_str(), argv);
  }
  std::cerr << "qolt: cannot start the window (" << program << "): " << std::strerror(errno) << "\n";
  return 1;
}

}  // namespace qolt
