#include "host/window_program.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <vector>

namespace qolt {

std::string window_program_path() {
#ifdef QOLT_WINDOW_PROGRAM
  std::vector<char> self(4096);
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (n <= 0) return QOLT_WINDOW_PROGRAM;  // looked up on the PATH
  const std::string path(self.data(), static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return path.substr(0, slash + 1) + QOLT_WINDOW_PROGRAM;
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
